# Run by pvbatch: opens the CGNS files given as one series, as ParaView does
# when a user selects a sequential plot's files together, and prints the
# times it animates them at:
#   times <t1> <t2> ...
import sys

from paraview.simple import OpenDataFile

reader = OpenDataFile(sys.argv[1:])
print("times " + " ".join(repr(float(t)) for t in reader.TimestepValues))

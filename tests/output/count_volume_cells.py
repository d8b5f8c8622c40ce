# Run by pvbatch: opens each CGNS file given with ParaView's CGNS reader as a
# user does (default settings) and prints, per file, the number of volume
# cells (tetrahedra, pyramids, prisms, hexahedra) and of other cells it shows:
#   <file> volume <n> other <m>
import sys

from paraview import servermanager
from paraview.simple import CGNSSeriesReader

VOLUME = {10, 12, 13, 14}  # VTK_TETRA, VTK_HEXAHEDRON, VTK_WEDGE, VTK_PYRAMID

for path in sys.argv[1:]:
    reader = CGNSSeriesReader(FileNames=[path])
    reader.UpdatePipeline()
    data = servermanager.Fetch(reader)
    volume = other = 0
    blocks = data.NewIterator()
    blocks.InitTraversal()
    while not blocks.IsDoneWithTraversal():
        block = blocks.GetCurrentDataObject()
        for cell in range(block.GetNumberOfCells()):
            if block.GetCellType(cell) in VOLUME:
                volume += 1
            else:
                other += 1
        blocks.GoToNextItem()
    print(path, "volume", volume, "other", other)

/* Linked into every program of the sanitizer build: libraries are never
 * unloaded, so that the leak report at exit can still name the library an
 * allocation came from (Open MPI unloads its components in MPI_Finalize;
 * their leaks would be of an unknown module and could not be suppressed by
 * name). Never part of a normal build. */
int dlclose(void* handle)
{
  (void)handle;
  return 0;
}

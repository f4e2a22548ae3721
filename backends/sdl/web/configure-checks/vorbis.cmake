# key 271c1656e22b59e2
# The configure tests' results of vorbis for WebAssembly, written by
# scripts/web-setup --record-checks; given to cmake -C to skip those tests.
set(HAVE_LIBM "1" CACHE INTERNAL "")

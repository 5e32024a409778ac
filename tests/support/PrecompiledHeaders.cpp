// The one source of the targets that precompile the tests' headers (tests/CMakeLists.txt): the
// headers are the work, this file has none of its own.

// Fontconfig keeps its font caches until the process ends; LeakSanitizer would report them in
// every test that draws text. The hook is read only by sanitizer builds.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// A shared library with an ordinary exported function and no module descriptor.
extern "C" int qm_cli_not_a_plugin_answer() { return 42; }

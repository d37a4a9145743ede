// Scene file text into the stand-in host, with the plug-in's handler offered, so that every
// instance a file names is created and handed its stored block. A text that loads is evaluated
// and saved, and what is saved must load again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    standin::Host host;
    qm_fuzz::registerPlugin(host);
    std::string error;
    if (!host.loadSceneText(text, error)) {
        if (error.empty()) qm_fuzz::fail("a refused scene text gave no error");
        return 0;
    }
    host.evaluate(0.0);
    host.evaluate(1.0 / host.scene().fps());
    const std::string saved = host.saveSceneText();

    standin::Host again;
    qm_fuzz::registerPlugin(again);
    if (!again.loadSceneText(saved, error)) qm_fuzz::fail("a saved scene does not load again: " + error);
    if (again.scene().itemCount() != host.scene().itemCount()) qm_fuzz::fail("a saved scene loads other items");
    return 0;
}

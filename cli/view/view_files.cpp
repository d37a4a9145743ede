#include "cli/view/view_files.h"

// The bytes come in through the assembler's .incbin, which copies a file as it is: the library
// is some 2 MB, too much to compile as a C++ array initialiser at a usable speed. Each file gets
// a terminating NUL that the views leave out.
// PE/COFF assemblers know no section stack: there the data goes to .rdata and the assembler is
// put back into .text, where the compiler's own code goes.
#if defined(_WIN32)
#define QM_VIEW_SECTION_BEGIN ".section .rdata,\"dr\"\n"
#define QM_VIEW_SECTION_END ".text\n"
#else
#define QM_VIEW_SECTION_BEGIN ".pushsection .rodata\n"
#define QM_VIEW_SECTION_END ".popsection\n"
#endif
#define QM_VIEW_EMBED(symbol, path)                                                                       \
    __asm__(QM_VIEW_SECTION_BEGIN ".balign 16\n" #symbol                                                  \
                                  "_begin:\n"                                                             \
                                  ".incbin \"" path "\"\n" #symbol                                        \
                                  "_end:\n"                                                               \
                                  ".byte 0\n" QM_VIEW_SECTION_END);                                       \
    extern "C" const char symbol##_begin[] __asm__(#symbol "_begin");                                     \
    extern "C" const char symbol##_end[] __asm__(#symbol "_end");                                         \
    namespace {                                                                                           \
    std::string_view symbol##_text() {                                                                    \
        return std::string_view(symbol##_begin, static_cast<std::size_t>(symbol##_end - symbol##_begin)); \
    }                                                                                                     \
    }

QM_VIEW_EMBED(qm_view_html, QM_VIEW_PAGE_DIR "/view.html")
QM_VIEW_EMBED(qm_view_style, QM_VIEW_PAGE_DIR "/view.css")
QM_VIEW_EMBED(qm_view_script, QM_VIEW_PAGE_DIR "/view.js")

#if QM_VIEW_HAS_THREE
QM_VIEW_EMBED(qm_three_core, QM_VIEW_THREE_DIR "/build/three.core.js")
QM_VIEW_EMBED(qm_three_module, QM_VIEW_THREE_DIR "/build/three.module.js")
QM_VIEW_EMBED(qm_three_line_material, QM_VIEW_THREE_DIR "/examples/jsm/lines/LineMaterial.js")
QM_VIEW_EMBED(qm_three_line_segments_geometry, QM_VIEW_THREE_DIR "/examples/jsm/lines/LineSegmentsGeometry.js")
QM_VIEW_EMBED(qm_three_line_segments2, QM_VIEW_THREE_DIR "/examples/jsm/lines/LineSegments2.js")
QM_VIEW_EMBED(qm_three_orbit_controls, QM_VIEW_THREE_DIR "/examples/jsm/controls/OrbitControls.js")
QM_VIEW_EMBED(qm_three_licence, QM_VIEW_THREE_DIR "/LICENSE")
#endif

namespace qm_cli {

const ViewFiles& viewFiles() {
    static const ViewFiles files = [] {
        ViewFiles f;
        f.html = qm_view_html_text();
        f.style = qm_view_style_text();
        f.script = qm_view_script_text();
#if QM_VIEW_HAS_THREE
        f.hasThree = true;
        f.threeVersion = QM_VIEW_THREE_VERSION;
        f.threeLicence = qm_three_licence_text();
        f.threeModules = {
            {"three.core.js", qm_three_core_text()},
            {"three", qm_three_module_text()},
            {"LineMaterial.js", qm_three_line_material_text()},
            {"LineSegmentsGeometry.js", qm_three_line_segments_geometry_text()},
            {"LineSegments2.js", qm_three_line_segments2_text()},
            {"OrbitControls.js", qm_three_orbit_controls_text()},
        };
#endif
        return f;
    }();
    return files;
}

}  // namespace qm_cli

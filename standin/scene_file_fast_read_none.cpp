// Builds without the SIMD parser (the Win32 build) read every scene file with the general one.
#include "standin/scene_file_document.h"

namespace standin::scenefile {

bool readDocumentFast(std::string_view, std::size_t, Document&) { return false; }

}  // namespace standin::scenefile

// Base64 (RFC 4648, with padding), the form in which the page carries binary data and the
// library's source so that no byte of them can end the script element that holds them.
#pragma once

#include <string>
#include <string_view>

namespace qm_cli {

// Appends the encoding of the bytes to out.
void appendBase64(std::string& out, std::string_view bytes);

}  // namespace qm_cli

// Builds without cairo draw no pictures.
#include "standin/panels/panel_picture.h"

#ifndef QM_HAVE_CAIRO

namespace standin {

bool panelPicturesAvailable() { return false; }

bool renderPanelPng(const PanelSnapshot& /*panel*/, std::vector<unsigned char>& /*png*/, std::string& error,
                    int /*scale*/) {
    error = "this build draws no panel pictures: it was made without cairo";
    return false;
}

}  // namespace standin

#endif

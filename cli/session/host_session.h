// Opening the plug-in file and scene files in a stand-in host, with errors as one line.
#pragma once

#include <string>

#include "cli/files/output_files.h"
#include "record/product_names.h"
#include "standin/host.h"

namespace qm_cli {

inline constexpr const char* kHandlerServer = qm::kServerName;

// Loads the plug-in file and checks that it offers the Quellomark motion handler.
// Throws CommandError naming the file.
void openPlugin(standin::Host& host, const std::string& path);
// The text of an input file, or of standard input for "-"; `role` ("scene file") names it in
// messages. Throws CommandError.
std::string readInputText(const std::string& path, const std::string& role);

// Loads a scene file ("-": standard input; instances of the handler are created and given their stored data).
// Throws CommandError naming the file; prints the load's warnings on stderr.
// A progress label (e.g. "loading") shows a progress bar over the reading of a large scene.
void openScene(standin::Host& host, const std::string& path, const std::string& progressLabel = "");
// The same for a scene held in memory; name stands for the file in messages.
void openSceneText(standin::Host& host, std::string text, const std::string& name,
                   const std::string& progressLabel = "");

// The item of that name; throws CommandError when the scene has none.
standin::ItemId requireItem(const standin::Scene& scene, const std::string& name);

// The scene as a file holds it, every instance's data included. Throws CommandError when an
// instance cannot save its data, so that no scene without it is written.
std::string savedSceneText(standin::Host& host);
// The same written to file a piece at a time, without the whole text in memory.
void saveSceneTo(standin::Host& host, OutputFile& file, const std::string& progressLabel = "");

void printWarning(const std::string& text);

// The host's messages name the problem but not always the file: the message, led by the path
// when it does not hold it already.
std::string withPath(const std::string& path, const std::string& message);

}  // namespace qm_cli

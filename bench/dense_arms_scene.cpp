// Writes a scene file of ARMS copies of the demonstration arm whose controllers are keyed at every
// one of FRAMES frames, as captured or imported motion is, for timing the reading and writing of
// scene files:  qm_dense_scene DEMO_SCENE FILE ARMS FRAMES
// The file is written as the command writes scenes: version 2, a key a line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Each copy's names end in its number, and so do the texts of its handler that name items.
Json renamed(Json item, const std::string& tag) {
    item["name"] = item.at("name").get<std::string>() + tag;
    for (const char* link : {"parent", "owner"}) {
        if (item.contains(link)) item[link] = item.at(link).get<std::string>() + tag;
    }
    if (item.contains("drivers")) {
        for (auto& driver : item["drivers"])
            driver["item"] = driver.at("item").get<std::string>() + tag;
    }
    if (item.contains("handlers")) {
        for (Json& handler : item["handlers"]) {
            for (int name = 0; name < 2; ++name)
                handler["data"][name]["text"] = handler["data"][name]["text"].get<std::string>() + tag;
        }
    }
    return item;
}

// A smooth path through the arm's reach, different for each copy.
double coordinate(int axis, int arm, double t) {
    const double phase = 0.37 * arm + 1.3 * axis;
    const double base[3] = {-0.3, 1.2, 1.6};
    return base[axis] + 0.9 * std::sin(1.7 * t + phase) * std::cos(0.4 * t + 0.5 * phase);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DEMO_SCENE FILE ARMS FRAMES\n", argv[0]);
        return 2;
    }
    std::ifstream demoFile(argv[1]);
    std::stringstream demoText;
    demoText << demoFile.rdbuf();
    const Json demo = Json::parse(demoText.str());
    const int arms = std::atoi(argv[3]);
    const int frames = std::atoi(argv[4]);
    const double fps = demo.at("fps").get<double>();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || arms < 1 || frames < 1) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "{\n  \"format\": \"quellomark-scene\",\n  \"version\": 2,\n  \"fps\": %s,\n",
                 Json(fps).dump().c_str());
    std::fprintf(out, "  \"frames\": {\"first\": 0, \"last\": %d},\n  \"items\": [", frames - 1);
    bool first = true;
    for (int arm = 0; arm < arms; ++arm) {
        const std::string tag = "R" + std::to_string(arm);
        for (const Json& demoItem : demo.at("items")) {
            Json item = renamed(demoItem, tag);
            std::fputs(first ? "\n    " : ",\n    ", out);
            first = false;
            if (!item.contains("motion") || item.at("name").get<std::string>() != "HandCtrl" + tag) {
                std::fputs(item.dump().c_str(), out);
                continue;
            }
            item.erase("motion");
            std::string head = item.dump();
            head.pop_back();  // the closing brace: the motion follows
            std::fprintf(out, "%s, \"motion\": {", head.c_str());
            for (int axis = 0; axis < 3; ++axis) {
                std::fprintf(out, "%s\n        \"Position.%c\": [", axis == 0 ? "" : ",", "XYZ"[axis]);
                for (int f = 0; f < frames; ++f) {
                    const double t = f / fps;
                    std::fprintf(out, "%s\n          [%s, %s]", f == 0 ? "" : ",", Json(t).dump().c_str(),
                                 Json(coordinate(axis, arm, t)).dump().c_str());
                }
                std::fputs("\n        ]", out);
            }
            std::fputs("\n      }\n    }", out);
        }
    }
    std::fputs("\n  ],\n  \"selection\": []\n}\n", out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

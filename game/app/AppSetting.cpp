#include "game/app/AppSetting.h"

#include "platform/win32/FileSystem.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <fstream>

constinit AppSetting g_AppSetting{};

namespace {

// A size of 0 or below would divide by zero in the aspect ratio and the adjuster's scale, and
// wrap when read as unsigned; it counts as not given.
int PositiveOr(const boost::property_tree::ptree& tree, const char* path, int fallback) {
    int value = tree.get<int>(path, fallback);
    return value > 0 ? value : fallback;
}

} // namespace

void AppSetting::ResetToDefaults() {
    *this = AppSetting{};
}

void AppSetting::Load() {
    // In any letter case, as every other file of the game is found.
    qzplatform::HostPath host = qzplatform::HostPathFor("", "config.xml");
    std::ifstream in;
    if (host.status == qzplatform::PathStatus::Ok) {
        in.open(host.path, std::ios::binary);
    }
    if (!in.is_open() || !in) {
        ResetToDefaults();
        return;
    }
    LoadFrom(in);
}

void AppSetting::LoadFrom(std::istream& in) {
    try {
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(in, tree);
        playMovie = tree.get<int>("root.PlayMovie", kDefaultPlayMovie ? 1 : 0) != 0;
        windowWidth = kWindowWidth;
        windowHeight = kWindowHeight;
        fullWidth = PositiveOr(tree, "root.FullWidth", kDefaultFullWidth);
        fullHeight = PositiveOr(tree, "root.FullHeight", kDefaultFullHeight);
    } catch (...) {
        ResetToDefaults();
    }
}

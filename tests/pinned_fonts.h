#pragma once

// The font sets the tests render with: fontconfig files of the suite's own, so a picture or
// a measured text does not change with the fonts the machine has installed.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace pinned_fonts {

inline const std::string DEJAVU = VANTOREL_BINARY_DIR "/tests/fonts/dejavu.conf";
inline const std::string NOTO_MONO = VANTOREL_BINARY_DIR "/tests/fonts/noto-mono.conf";
inline const std::string DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu/";

// The file `family` resolves to under `config`, or under this process's own configuration
// when it is null; empty if nothing does.
inline std::string file_of(const char* family, FcConfig* config = nullptr) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// The file `family` resolves to under the fontconfig file `path`.
inline std::string file_of_in(const char* family, const std::string& path) {
    FcConfig* config = FcConfigCreate();
    std::string file;
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) &&
        FcConfigBuildFonts(config))
        file = file_of(family, config);
    FcConfigDestroy(config);
    return file;
}

// Whether this process renders monospace and sans text with the DejaVu files that the
// pictures were taken with.
inline ::testing::AssertionResult dejavu_in_use() {
    const std::string mono = file_of("monospace");
    const std::string sans = file_of("sans");
    if (mono == DEJAVU_DIR + "DejaVuSansMono.ttf" && sans == DEJAVU_DIR + "DejaVuSans.ttf")
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the fonts are not the pinned DejaVu ones (monospace is " << mono << ", sans is "
           << sans << "); run through ctest, which sets FONTCONFIG_FILE=" << DEJAVU;
}

} // namespace pinned_fonts

/*
 * Asks fontconfig for the fonts that best suit a family, weight and slant, and keeps the answers
 * for reuse. MatchFaces looks in the kept matches first, and otherwise starts fontconfig if
 * needed, sorts the fonts and wraps the result in a FaceMatch. That object owns the font set and
 * lists its usable outline fonts in order of preference. EndFontconfig drops the kept matches
 * before it ends the library.
 */
#include "platform/gdi/FaceMatch.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>

namespace qzgdi::detail {

namespace {

struct Alias {
    const char* name;
    const char* family;
};

// The faces every Windows machine in Japan has, as their Japanese and their Latin names.
constexpr Alias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"MS PGothic", "IPAPGothic"},   {"ＭＳ 明朝", "IPAMincho"},   {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"MS PMincho", "IPAPMincho"},
};

// The pointer borrows the string's buffer, so the string must outlive its use.
const FcChar8* Fc(const std::string& text) {
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

using MatchKey = std::tuple<std::string, int, bool>;
// Reaching this size triggers a clean-up, but it is no hard limit: matches still in use stay.
constexpr std::size_t kMaxKept = 64;

bool& Started() {
    static bool started = false;
    return started;
}

std::map<MatchKey, std::shared_ptr<const FaceMatch>>& Kept() {
    static std::map<MatchKey, std::shared_ptr<const FaceMatch>> kept;
    return kept;
}

} // namespace

// Letter case is ignored. An empty result means the face has no alias.
std::string AliasFor(const std::string& faceUtf8) {
    for (const Alias& alias : kAliases) {
        if (FcStrCmpIgnoreCase(Fc(faceUtf8), reinterpret_cast<const FcChar8*>(alias.name)) == 0) {
            return alias.family;
        }
    }
    return {};
}

// Takes ownership of the set; a null set gives no candidates.
FaceMatch::FaceMatch(FcFontSet* set) : m_set(set) {
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcBool scalable = FcFalse;
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        // Bitmap fonts and fonts without a file are skipped, so a candidate's index can differ
        // from its place in the set.
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
            FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        FaceCandidate candidate;
        candidate.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(font, FC_INDEX, 0, &candidate.index);
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            candidate.families.emplace_back(reinterpret_cast<const char*>(family));
        }
        // These defaults stand when the pattern lacks the property.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        candidate.bold = weight >= FC_WEIGHT_DEMIBOLD;
        candidate.italic = slant != FC_SLANT_ROMAN;
        FcCharSet* charset = nullptr;
        // The character set is borrowed from the pattern, which is why the font set is kept until
        // the destructor.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch) {
            candidate.charset = charset;
        }
        m_candidates.push_back(std::move(candidate));
    }
}

FaceMatch::~FaceMatch() {
    if (m_set != nullptr) {
        FcFontSetDestroy(m_set);
    }
}

// The index must be below the number of candidates. A font without a character set covers nothing.
bool FaceMatch::Covers(std::size_t candidate, char32_t c) const {
    const FcCharSet* charset = m_candidates[candidate].charset;
    return charset != nullptr && FcCharSetHasChar(charset, c);
}

bool FaceMatch::Answers(std::size_t candidate, const std::string& family) const {
    for (const std::string& name : m_candidates[candidate].families) {
        if (FcStrCmpIgnoreCase(Fc(name), Fc(family)) == 0) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<const FaceMatch> MatchFaces(const std::string& familyUtf8, int weight,
                                            bool italic) {
    const MatchKey key{familyUtf8, weight, italic};
    auto kept = Kept().find(key);
    if (kept != Kept().end()) {
        return kept->second;
    }
    if (!Started()) {
        if (!FcInit()) {
            return nullptr;
        }
        Started() = true;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return nullptr;
    }
    if (!familyUtf8.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, Fc(familyUtf8));
    }
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // Converts from the 100 to 900 scale to fontconfig's own: 400 becomes 80, 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no characters to those before them.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    auto match = std::make_shared<const FaceMatch>(set);
    // Scripts may name any number of faces; matches no font holds any more are dropped.
    if (Kept().size() >= kMaxKept) {
        // A use count of 1 means the map alone holds the match. The new one is added afterwards,
        // so it cannot be dropped here.
        std::erase_if(Kept(), [](const auto& entry) { return entry.second.use_count() == 1; });
    }
    Kept().emplace(key, match);
    return match;
}

void EndFontconfig() {
    // Destroying a match frees its font set, which has to happen before FcFini.
    Kept().clear();
    if (Started()) {
        FcFini();
        Started() = false;
    }
}

} // namespace qzgdi::detail

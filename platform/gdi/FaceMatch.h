#pragma once
// Face names to font files: the Windows faces the games name, mapped to the IPA faces, then
// fontconfig's closest matches in order, each with the characters it covers.

#include <memory>
#include <string>
#include <vector>

typedef struct _FcCharSet FcCharSet;
typedef struct _FcFontSet FcFontSet;

namespace qzgdi::detail {

// The family that stands in for a Windows face (UTF-8), or empty when the name has none.
std::string AliasFor(const std::string& faceUtf8);

struct FaceCandidate {
    std::string file;
    int index = 0;
    // Every family name the face answers to; the first is its usual one.
    std::vector<std::string> families;
    bool bold = false;
    bool italic = false;
    // Borrowed from the match that holds the candidate.
    const FcCharSet* charset = nullptr;
};

// Scalable faces only, best first.
class FaceMatch {
public:
    explicit FaceMatch(FcFontSet* set);
    ~FaceMatch();
    FaceMatch(const FaceMatch&) = delete;
    FaceMatch& operator=(const FaceMatch&) = delete;

    const std::vector<FaceCandidate>& Candidates() const { return m_candidates; }
    bool Covers(std::size_t candidate, char32_t c) const;
    // Whether the candidate answers to the family, letter case aside.
    bool Answers(std::size_t candidate, const std::string& family) const;

private:
    FcFontSet* m_set;
    std::vector<FaceCandidate> m_candidates;
};

// Sorted by fontconfig for the family (empty: any), Japanese, an OpenType weight (1..1000)
// and slant. Kept and shared: the same request gives the same match. Null when fontconfig
// cannot start.
std::shared_ptr<const FaceMatch> MatchFaces(const std::string& familyUtf8, int weight, bool italic);

// Forgets every kept match and ends fontconfig; the next match starts it again. The caller
// makes sure no match is held anywhere else.
void EndFontconfig();

} // namespace qzgdi::detail

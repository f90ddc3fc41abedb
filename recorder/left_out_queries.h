/// URLs without what may be a secret in them, for records that others may read.
#ifndef VESTA_RECORDER_LEFT_OUT_QUERIES_H
#define VESTA_RECORDER_LEFT_OUT_QUERIES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "recorder/boundary/url_parts.h"

namespace recorder {

/// Puts a number in the place of each query, fragment, and name with its password, so that equal
/// ones can still be seen to be equal. They themselves are not kept, but their hashes; after 65536
/// of them the numbers go on with none of the former ones known.
class LeftOutQueries {
public:
    static constexpr size_t known = 65536;

    /// "http://~1@a.example/?~2#~3" for "http://me:secret@a.example/?user=me#top". What is such a
    /// number already stays as it is.
    /// @param partsOf how the text is to be read
    std::string without(std::string_view text, PartsOf partsOf);

private:
    uint64_t numberOf(const std::string& hash);

    std::unordered_map<std::string, uint64_t> numbers_;
    uint64_t last_ = 0;
};

}  // namespace recorder

#endif

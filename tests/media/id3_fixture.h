// Genre names that show which byte gave them, for the tag reading tests.
#pragma once

#include <string>

#include "media/id3.h"
#include "support/text.h"

namespace id3test {

using qvtest::rtrim;

inline id3::GenreNames testGenres() {
    id3::GenreNames names;
    for (int i = 0; i < 147; ++i) names.push_back("Genre " + std::to_string(i));
    return names;
}

}  // namespace id3test

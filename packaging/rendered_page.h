#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dornake {

// A manual page as `man -l` renders it, one paragraph a line (wide enough that nothing
// is broken or hyphenated), so that a text hidden by a formatting slip counts as missing.
std::vector<std::string> RenderedPage(const std::string& page);

// The lines of section `name` of a rendered page, up to the next heading.
std::vector<std::string> SectionOf(const std::vector<std::string>& page, std::string_view name);

// Whether one of `lines` holds `text`.
bool Holds(const std::vector<std::string>& lines, std::string_view text);

// Whether `lines` have a tagged paragraph with `tag`: the tag at the section's indent,
// alone on its line or followed by its text after two spaces or more.
bool HasTag(const std::vector<std::string>& lines, const std::string& tag);

}  // namespace dornake

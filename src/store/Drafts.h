#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Json.h"

// What a person typed or picked for a send that its screen could not see through: the account
// signed in elsewhere and the screens went, or the form was left while its upload failed. It is
// kept in the home, one draft of each kind for each user, until a screen of that kind takes it
// back; then it is the screen's again, and goes with it.
namespace drafts {

// The kinds of draft, one each.
inline constexpr std::string_view kPost = "post";
inline constexpr std::string_view kVideo = "video";

// A file kept with a draft: bytes written for it, or a file of the app's moved in.
struct File {
    std::string name;
    std::variant<std::string, std::filesystem::path> content;
};

struct Draft {
    core::Json fields;
    std::filesystem::path folder;  // its files, by name

    // The path of the draft's file of that name, when it has one.
    std::optional<std::filesystem::path> file(std::string_view name) const;
};

// Keeps `fields` and `files` as the user's draft of `kind`, in place of an earlier one. False when
// it cannot be written (a full disk, no user): then the earlier draft stays, and a file to be
// moved stays where it was.
bool keep(std::string_view kind, std::string_view userId, const core::Json& fields,
          const std::vector<File>& files);
// The user's draft of `kind`, or nothing.
std::optional<Draft> find(std::string_view kind, std::string_view userId);
// Moves a draft's file to a name of its own in `folder` (its extension kept); the new path, or
// nothing when it cannot.
std::optional<std::filesystem::path> moveOut(const Draft& draft, std::string_view name,
                                             const std::filesystem::path& folder);
// Forgets the user's draft of `kind` with its files.
void discard(std::string_view kind, std::string_view userId);

}  // namespace drafts

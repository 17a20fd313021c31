#pragma once

// The two states of a comment bar (the video screen's and the post detail's): a send makes a new
// comment, or a reply to the comment or reply line tapped last.
enum class CommentType {
    Comment = 1001,
    Reply = 1002,
};

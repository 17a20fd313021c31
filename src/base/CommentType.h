#pragma once

// The two states of a comment bar (the video screen's and the post detail's): a send makes a new
// comment, or a reply to the comment or reply line tapped last.
enum class CommentType {
    Comment = 1001,
    Reply = 1002,
};

// What a comment bar's text is called where its length is refused ("评论50字以内!").
inline constexpr const char* kCommentName = "评论";

// The server's schema, all of it, as named steps in the order they were added.
#include "devserver/Store.h"

namespace devserver {

const std::vector<Migration>& schemaMigrations() {
    static const std::vector<Migration> steps = {
        {"accounts", R"sql(
create table users(
    id integer primary key,
    phone text unique,              -- the mobile number; null for a QQ account
    qq_openid text unique,          -- the QQ account's identifier; null for a phone account
    password_hash text,             -- crypto_pwhash_str; null for a QQ account
    name text not null,
    sex integer not null default 0, -- 1 man, 0 woman
    icon text not null default '',  -- a stored file ("avatars/...") or an outside address
    push_id text not null default '',
    device_type integer not null default 0,
    created_at real not null
);
-- One live access code per user; a new sign-in replaces (and so retires) it.
create table access_codes(
    user_id integer primary key references users(id) on delete cascade,
    code_hash text not null unique,
    issued_at real not null
);
-- The code last sent to a phone, hashed.
create table sms_codes(
    phone text primary key,
    code_hash text not null,
    expires_at real not null,
    failed_tries integer not null default 0
);
-- Phones whose code was confirmed: one guarded request may follow before expires_at.
create table verified_phones(
    phone text primary key,
    expires_at real not null
);
create table skill_tags(
    id integer primary key,
    name text not null unique,
    position integer not null
);
create table user_tags(
    user_id integer not null references users(id) on delete cascade,
    tag_id integer not null references skill_tags(id),
    position integer not null,
    primary key(user_id, tag_id)
);
create table feedback(
    id integer primary key,
    user_id integer not null references users(id) on delete cascade,
    title text not null,
    content text not null,
    hide_name integer not null,
    created_at real not null
);
create table seeds_applied(
    name text primary key
);
)sql"},
        {"shared-programs", R"sql(
-- Programs shared from the program viewer (`user::kShareProgram`), each served as a page under its
-- random token.
create table shared_programs(
    id integer primary key,
    user_id integer not null references users(id) on delete cascade,
    token text not null unique,
    title text not null,
    source text not null,
    created_at real not null
);
)sql"},
        {"videos", R"sql(
-- The skill videos: each filed under one skill tag (its category) by its uploader.
create table videos(
    id integer primary key,
    user_id integer not null references users(id) on delete cascade,
    tag_id integer not null references skill_tags(id),
    title text not null,
    describe text not null default '',
    file text not null,                  -- a stored file ("videos/...")
    cover text not null,                 -- a stored picture ("covers/...")
    size integer not null,               -- bytes of the file
    duration real not null,              -- seconds
    created_at real not null
);
create index videos_by_tag on videos(tag_id, created_at);
create index videos_by_user on videos(user_id, created_at);
-- Comments on a video and the replies under them, in one list so that every entry has an id
-- of its own: a comment has no parent; a reply names its comment and the author it answers.
create table video_comments(
    id integer primary key,
    video_id integer not null references videos(id) on delete cascade,
    parent_id integer references video_comments(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    to_user_id integer references users(id) on delete cascade,
    content text not null,
    created_at real not null
);
create index video_comments_by_video on video_comments(video_id, parent_id, created_at);
create index video_comments_by_parent on video_comments(parent_id, created_at);
create table video_favourites(
    user_id integer not null references users(id) on delete cascade,
    video_id integer not null references videos(id) on delete cascade,
    created_at real not null,
    primary key(user_id, video_id)
);
-- Who subscribes to which uploader.
create table video_subscriptions(
    user_id integer not null references users(id) on delete cascade,
    uploader_id integer not null references users(id) on delete cascade,
    created_at real not null,
    primary key(user_id, uploader_id)
);
)sql"},
        {"forum", R"sql(
-- Posts: the body keeps a picture's name where the picture stands ("图片0"...).
create table articles(
    id integer primary key,
    user_id integer not null references users(id) on delete cascade,
    title text not null,
    content text not null,
    pic_occupy text,                -- "artPicOccupy" as it was sent, or null
    view_count integer not null default 0,
    created_at real not null
);
create index articles_by_time on articles(created_at, id);
create table article_pictures(
    article_id integer not null references articles(id) on delete cascade,
    name text not null,             -- the name that stands for it in the body
    file text not null,             -- a stored file
    position integer not null,
    primary key(article_id, name)
);
create table article_tags(
    article_id integer not null references articles(id) on delete cascade,
    tag_id integer not null references skill_tags(id),
    position integer not null,
    primary key(article_id, tag_id)
);
create table article_stars(
    article_id integer not null references articles(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    primary key(article_id, user_id)
);
create table article_follows(
    article_id integer not null references articles(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    created_at real not null,
    primary key(article_id, user_id)
);
-- Comments on posts and the replies under them: a reply names the comment that heads its group
-- and the user it answers.
create table article_comments(
    id integer primary key,
    article_id integer not null references articles(id) on delete cascade,
    group_id integer references article_comments(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    to_user_id integer references users(id) on delete set null,
    content text not null,
    created_at real not null
);
create index comments_by_article on article_comments(article_id, group_id, created_at);
create table comment_stars(
    comment_id integer not null references article_comments(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    primary key(comment_id, user_id)
);
create table comment_collects(
    comment_id integer not null references article_comments(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    created_at real not null,
    primary key(comment_id, user_id)
);
create table article_reports(
    article_id integer not null references articles(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    created_at real not null,
    primary key(article_id, user_id)
);
-- The forum's banner: a picture and the page it opens.
create table banners(
    id integer primary key,
    picture text not null,
    url text not null,
    title text not null,
    position integer not null
);
)sql"},
        {"centre", R"sql(
-- Who follows whom ("追随").
create table user_follows(
    follower_id integer not null references users(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    created_at real not null,
    primary key(follower_id, user_id)
);
create index user_follows_by_user on user_follows(user_id, created_at);
-- What a user viewed lately: a video (kind 1) or a post (kind 2), the last view only.
create table recent_views(
    id integer primary key,
    user_id integer not null references users(id) on delete cascade,
    kind integer not null,
    item_id integer not null,
    viewed_at real not null,
    unique(user_id, kind, item_id)
);
create index recent_views_by_user on recent_views(user_id, viewed_at);
-- The keywords a user searched the videos (kind 1) or the posts (kind 2) for.
create table search_history(
    user_id integer not null references users(id) on delete cascade,
    kind integer not null,
    keyword text not null,
    searched_at real not null,
    primary key(user_id, kind, keyword)
);
)sql"},
        {"bounded-checks", R"sql(
-- What the limits count: codes sent to a number, failed code checks and sign-ins.
create table limit_events(
    events text not null,
    subject text not null,  -- the number, address or account counted
    at real not null
);
create index limit_events_by_subject on limit_events(events, subject, at);
create index limit_events_by_time on limit_events(at);
-- A confirmed check counts only for the client address that made it.
drop table verified_phones;
create table verified_phones(
    phone text not null,
    address text not null,
    expires_at real not null,
    primary key(phone, address)
);
-- An access code unused for a while expires.
alter table access_codes add column used_at real not null default 0;
update access_codes set used_at = issued_at;
)sql"},
        {"failed-attempts", R"sql(
-- Failures of a subject (an account) from one client address: the pair waits longer after each.
create table failed_attempts(
    events text not null,
    subject text not null,
    address text not null,
    failures integer not null,
    last_at real not null,
    primary key(events, subject, address)
);
create index failed_attempts_by_time on failed_attempts(last_at);
-- Wrong passwords were bounded per account and per address alone.
delete from limit_events where events in ('failed sign-ins to', 'failed sign-ins from');
)sql"},
        {"stored-sizes", R"sql(
-- Every stored file with its size and the user it counts for (null: a seed's), and the size of
-- every shared program: what a user keeps, against their storage quota.
create table stored_files(
    name text primary key,  -- as the data names it ("videos/u-1a2b3c.mp4")
    user_id integer references users(id) on delete cascade,
    size integer not null
);
create index stored_files_by_user on stored_files(user_id);
insert or ignore into stored_files(name, user_id, size)
    select file, user_id, size from videos where file like 'videos/u-%';
alter table shared_programs add column size integer not null default 0;
update shared_programs set size = length(cast(title as blob)) + length(cast(source as blob));
create index shared_programs_by_user on shared_programs(user_id);
)sql"},
        {"crowd-bounds", R"sql(
-- Addresses a user signed in from: guesses from any other are bounded for the account as a whole.
create table sign_in_addresses(
    user_id integer not null references users(id) on delete cascade,
    address text not null,
    last_at real not null,
    primary key(user_id, address)
);
create index sign_in_addresses_by_time on sign_in_addresses(last_at);
-- A code belongs to the number and the address that asked for it.
drop table sms_codes;
create table sms_codes(
    phone text not null,
    address text not null,
    code_hash text not null,
    expires_at real not null,
    failed_tries integer not null default 0,
    primary key(phone, address)
);
)sql"},
    };
    return steps;
}

}  // namespace devserver

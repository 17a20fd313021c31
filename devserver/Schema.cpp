// The server's schema, all of it, as named steps in the order they were added.
#include <algorithm>
#include <array>

#include "devserver/Forum.h"
#include "devserver/Store.h"

namespace devserver {

namespace {

// The tables whose rows have ids of their own ("id integer primary key").
constexpr std::array<std::string_view, 10> kTablesWithIds = {
    "users",          "skill_tags", "feedback",         "shared_programs", "videos",
    "video_comments", "articles",   "article_comments", "banners",         "recent_views"};

// Gives each of those ids AUTOINCREMENT, so that an id once given (a deleted row's, the newest
// above all) is never given again: a phone that keeps an id must never find someone else's item
// under it. SQLite changes no column of a table in place, so each table is made anew from its
// own definition, its rows copied with their ids (from which AUTOINCREMENT counts on), and its
// indexes and triggers made again as they stood. The old table is renamed aside first without
// touching what refers to it (legacy_alter_table), so that those references name the new one.
bool neverReuseIds(sql::Database& db, std::string& error) {
    // Matched as exact text: a table's definition must spell its id column in lower case with
    // single spaces, as the steps of this schema write it; any other spelling fails the step with
    // the error below.
    constexpr std::string_view kIdColumn = "id integer primary key";
    if (!db.executeScript("pragma legacy_alter_table = on")) {
        return false;
    }
    // The ten tables are rebuilt one at a time; each is created by an earlier step (accounts,
    // shared-programs, videos, forum, centre), so this step must stay after all of them.
    for (const std::string_view name : kTablesWithIds) {
        // The name comes from the fixed list above and is spliced into the SQL text that follows.
        const std::string table(name);
        std::string definition;
        std::vector<std::string> dependents;  // its indexes and triggers
        // sqlite_master holds the table's own definition and those of the indexes and triggers on
        // it; automatic indexes for unique and primary key constraints have no sql and are
        // skipped, since the new definition makes them again.
        auto rows = db.executeQuery(
            "select type, sql from sqlite_master where tbl_name = ? and sql is not null", {table});
        // A row of type "table" fills definition; any other row, an index or a trigger, appends a
        // new string to dependents and its text is written into that.
        while (rows.next()) {
            (rows.text("type") == "table" ? definition : dependents.emplace_back()) =
                rows.text("sql").value_or("");
        }
        // A read that stopped on an error fails the step instead of rebuilding from a partial
        // definition.
        if (rows.failed()) {
            return false;
        }
        const auto at = definition.find(kIdColumn);
        // The match must open the column list or follow a space or line break, so "user_id integer
        // primary key" is not taken for it, and it must occur only once. In "create table users(\n
        // id integer primary key," the character before the match is a space, so users passes.
        if (at == std::string::npos || at == 0 ||
            (definition[at - 1] != '(' && definition[at - 1] != ' ' &&
             definition[at - 1] != '\n') ||
            definition.find(kIdColumn, at + 1) != std::string::npos) {
            // The error names the table and the text looked for; the false return stops the step
            // before anything of this table is changed.
            error = table + " has no one column \"" + std::string(kIdColumn) + "\"";
            return false;
        }
        // The keyword goes right after the match, so "id integer primary key," becomes "id integer
        // primary key autoincrement,". The stored definition already reflects every column added
        // or dropped by earlier steps, so the new table has the columns the old one has now.
        definition.insert(at + kIdColumn.size(), " autoincrement");
        // For users the old table is set aside as users_reused_ids while its rows are copied.
        const std::string aside = table + "_reused_ids";
        // One script: the old table takes the aside name, the saved definition makes the new one
        // under the table's name, select * copies every row with its id in the same column order
        // (both tables come from one definition), and the aside table is dropped. The copied ids
        // leave the new table's sequence at its largest id, from which AUTOINCREMENT counts on.
        if (!db.executeScript("alter table " + table + " rename to " + aside + ";" + definition +
                              ";insert into " + table + " select * from " + aside + ";drop table " +
                              aside + ";")) {
            return false;
        }
        // Dropping the aside table also dropped the indexes and triggers that moved with it on
        // renaming; their saved text names the table, so running it again puts them on the new
        // one.
        for (const auto& dependent : dependents) {
            if (!db.executeScript(dependent)) {
                return false;
            }
        }
    }
    // Renaming goes back to rewriting references for every step after this one.
    return db.executeScript("pragma legacy_alter_table = off");
}

// Rows that name an item of another table without a reference SQLite keeps: a history entry names
// a video (kind 1) or a post (kind 2) by its id.
struct LooseReference {
    // The table whose rows hold the references, and the column in it that holds the referenced id.
    std::string_view table;
    std::string_view column;
    // A condition on that table's rows choosing which of them name the target, spliced as SQL text
    // into the statements below.
    std::string_view where;
    // The table whose id the chosen rows name.
    std::string_view target;
};
// Both entries share one column: an item_id is a video's id or a post's id depending on its row's
// kind, so each kind is checked against its own table and read for its own table's largest id.
constexpr std::array<LooseReference, 2> kLooseReferences = {{
    {"recent_views", "item_id", "kind = 1", "videos"},
    {"recent_views", "item_id", "kind = 2", "articles"},
}};

// Removes the rows whose loose reference names an item that is gone. A step of its own too: a view
// recorded as its video or post was being deleted (the item read, its deletion committed, then the
// view written) stayed in the history; views are now written only while their item is there, and
// what such races left goes.
bool forgetLooseReferences(sql::Database& db, std::string&) {
    // For the first entry the statement reads: delete from recent_views where kind = 1 and item_id
    // not in (select id from videos). A history entry of a kind not listed here is never removed.
    for (const auto& loose : kLooseReferences) {
        if (!db.executeScript("delete from " + std::string(loose.table) + " where " +
                              std::string(loose.where) + " and " + std::string(loose.column) +
                              " not in (select id from " + std::string(loose.target) + ")")) {
            return false;
        }
    }
    // The error string is left untouched; a failure is told only by a false return from the first
    // statement that fails.
    return true;
}

// The largest id of `table` that any row names: its own, a reference's or a loose one's; 0 when
// none, -1 when it cannot be read.
std::int64_t largestNamedId(sql::Database& db, const std::string& table) {
    // The table's own largest id comes first; every further read below adds a column whose largest
    // value can name one of this table's rows.
    std::vector<std::string> reads = {"select max(id) from " + table};
    auto references = db.executeQuery(
        "select m.name as child, f.\"from\" as col from sqlite_master m "
        "join pragma_foreign_key_list(m.name) f "
        "where m.type = 'table' and f.\"table\" = ? and coalesce(f.\"to\", 'id') = 'id'",
        {table});
    while (references.next()) {
        // Each becomes a read such as select max(video_id) from video_favourites.
        reads.push_back("select max(" + references.text("col").value_or("") + ") from " +
                        references.text("child").value_or(""));
    }
    // A failed listing gives -1 rather than a largest id that could miss a reference.
    if (references.failed()) {
        return -1;
    }
    // Loose references add reads limited by their condition: for articles, select max(item_id)
    // from recent_views where kind = 2.
    for (const auto& loose : kLooseReferences) {
        if (loose.target == table) {
            reads.push_back("select max(" + std::string(loose.column) + ") from " +
                            std::string(loose.table) + " where " + std::string(loose.where));
        }
    }
    // Starting at 0 keeps the result at or above 0 whatever the reads give, leaving -1 to mean
    // only that a read failed.
    std::int64_t largest = 0;
    for (const auto& read : reads) {
        auto rows = db.executeQuery(read);
        // An aggregate without group by gives one row even over an empty table, so a missing row
        // means the read failed.
        if (!rows.next()) {
            return -1;
        }
        // Say videos holds ids up to 7, a comment names 7 and the history names 9: the reads give
        // 7, 7 and 9, and 9 is returned.
        largest = std::max(largest, rows.integer(0));
    }
    return largest;
}

// An id that a row still names is given to no new row, and no row names an item that is gone.
// Deleting a video kept the history's entries of it, and the step that gave ids AUTOINCREMENT
// counted on from the largest id left in each table: on data from before it, the newest deleted
// video's id went to the next video, which then stood in the history of someone who never opened
// it. So each table's sequence is raised past the largest id any row names, and then the loose
// references to items that are gone are removed. An id that no row names any more (the newest
// item deleted with everything naming it, before ids were kept) cannot be known here.
bool forgetGoneItems(sql::Database& db, std::string& error) {
    // Every listed table has AUTOINCREMENT by now, so sqlite_sequence exists; this step must stay
    // after ids-never-reused.
    for (const std::string_view name : kTablesWithIds) {
        const std::string table(name);
        // Read before forgetLooseReferences runs at the end, so an id named only by a history
        // entry of a gone item still raises the sequence before that entry is removed.
        const std::int64_t largest = largestNamedId(db, table);
        if (largest < 0) {
            error = "cannot read the ids " + table + " names";
            return false;
        }
        // A table that has had no row since it got AUTOINCREMENT has no sqlite_sequence row; known
        // then tells an insert of one below from an update, and the sequence counts as 0.
        auto kept = db.executeQuery("select seq from sqlite_sequence where name = ?", {table});
        const bool known = kept.next();
        const std::int64_t sequence = known ? kept.integer("seq") : 0;
        // The read is finished before sqlite_sequence is written, so no statement over it stays
        // open during the update.
        kept.close();
        // The sequence is only ever raised: with the example above and a sequence of 7 it becomes
        // 9, and the next video gets id 10. A table without a row gets one when its largest named
        // id is above 0.
        if (largest > sequence &&
            !(known ? db.executeUpdate("update sqlite_sequence set seq = ? where name = ?",
                                       {largest, table})
                    : db.executeUpdate("insert into sqlite_sequence(name, seq) values(?, ?)",
                                       {table, largest}))) {
            return false;
        }
    }
    // A failure on any table returns before this, leaving every history entry in place.
    return forgetLooseReferences(db, error);
}

// The post search reads what a person reads: the title and the body as shown (forum::shownText),
// not the stored body, whose pictures' names ("图片1") and word joiners found posts for a picture
// and missed the same characters typed. Each post keeps its body as shown beside its body, written
// with it (forum::createPost); here the posts there get theirs, and the trigram index is made anew
// over the title and it. The plain match of a short keyword reads the same two columns.
bool searchPostsAsShown(sql::Database& db, std::string&) {
    // The new column starts empty for every post, so not null holds at once; the loop below fills
    // it.
    if (!db.executeScript("alter table articles add column shown_body text not null default ''")) {
        return false;
    }
    // Only a post's id and its stored body are needed to work out its shown body.
    struct Post {
        std::int64_t id;
        std::string body;
    };
    // Every post is read into memory before any is updated, so no update runs while the read over
    // articles is still open.
    std::vector<Post> posts;
    // content is the stored body, which keeps each picture's name where the picture stands.
    auto rows = db.executeQuery("select id, content from articles");
    while (rows.next()) {
        posts.push_back({rows.integer("id"), rows.text("content").value_or("")});
    }
    if (rows.failed()) {
        return false;
    }
    // Each post's picture names are read in position order and passed with its stored body to
    // forum::shownText, whose result fills shown_body; a post without pictures passes an empty
    // list.
    for (const auto& post : posts) {
        std::vector<std::string> names;
        auto pictures = db.executeQuery(
            "select name from article_pictures where article_id = ? order by position", {post.id});
        while (pictures.next()) {
            names.push_back(pictures.text("name").value_or(""));
        }
        // The old articles_text_changed trigger still stands here but fires only on title or
        // content, so filling shown_body leaves the old index untouched until it is replaced
        // below.
        if (pictures.failed() ||
            !db.executeUpdate("update articles set shown_body = ? where id = ?",
                              {forum::shownText(post.body, names), post.id})) {
            return false;
        }
    }
    // The index over title and content and its three triggers, made by the text-search step, are
    // dropped and made again over title and shown_body, and rebuild fills the new index from every
    // post. The new triggers follow title and shown_body, so a change to content alone reindexes
    // nothing.
    return db.executeScript(R"sql(
drop trigger articles_text_added;
drop trigger articles_text_removed;
drop trigger articles_text_changed;
drop table articles_text;
create virtual table articles_text using fts5(
    title, shown_body, content = 'articles', content_rowid = 'id', tokenize = 'trigram');
create trigger articles_text_added after insert on articles begin
    insert into articles_text(rowid, title, shown_body) values(new.id, new.title, new.shown_body);
end;
create trigger articles_text_removed after delete on articles begin
    insert into articles_text(articles_text, rowid, title, shown_body)
        values('delete', old.id, old.title, old.shown_body);
end;
create trigger articles_text_changed after update of title, shown_body on articles begin
    insert into articles_text(articles_text, rowid, title, shown_body)
        values('delete', old.id, old.title, old.shown_body);
    insert into articles_text(rowid, title, shown_body) values(new.id, new.title, new.shown_body);
end;
insert into articles_text(articles_text) values('rebuild');
)sql");
}

}  // namespace

// The steps are built once, on the first call, and the same vector is returned each time. Each
// step has a name and either an SQL script or nullptr with a function that takes the database and
// an error string.
const std::vector<Migration>& schemaMigrations() {
    // Later steps build on earlier ones: bounded-checks and crowd-bounds drop and remake tables
    // that accounts made, shared-program-parts drops the source column that shared-programs made
    // and stored-sizes read, post-text-as-shown drops what text-search made, and each function
    // step reads tables made before it, so the order of the list cannot change.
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
        {"indexed-lists", R"sql(
-- Every list reads its rows through an index, in the index's own order (lists page by time, the
-- row's id breaking ties), so that its cost follows the page, not the table.
create index articles_by_user on articles(user_id, created_at);
create index comments_by_group on article_comments(group_id, created_at);
create index comments_by_user on article_comments(user_id, group_id, created_at);
create index article_follows_by_user on article_follows(user_id, created_at, article_id);
create index comment_collects_by_user on comment_collects(user_id, created_at, comment_id);
create index video_favourites_by_user on video_favourites(user_id, created_at, video_id);
create index video_favourites_by_video on video_favourites(video_id);
create index video_subscriptions_by_user
    on video_subscriptions(user_id, created_at desc, uploader_id);
create index video_subscriptions_by_uploader on video_subscriptions(uploader_id);
drop index user_follows_by_user;
create index user_follows_by_user on user_follows(user_id, created_at desc, follower_id);
create index search_history_by_time on search_history(user_id, kind, searched_at desc, keyword);
create index recent_views_by_item on recent_views(kind, item_id);
create index article_pictures_in_order on article_pictures(article_id, position);
create index article_tags_in_order on article_tags(article_id, position);
create index user_tags_in_order on user_tags(user_id, position);
create index skill_tags_in_order on skill_tags(position);
create index banners_in_order on banners(position);
)sql"},
        {"message-threads", R"sql(
-- The messages addressed to a user, one row per thread: a thread on the user's post (or video)
-- begun by someone else, and a thread where someone else answered the user. `active_at` is the
-- time of the thread's latest comment or reply, which orders the messages. The triggers below keep
-- both tables as comments come and go (a thread's rows go with its comment), so that a user's
-- messages are read a page at a time through an index.
create table article_messages(
    comment_id integer not null references article_comments(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    active_at real not null,
    primary key(comment_id, user_id)
) without rowid;
create index article_messages_by_user on article_messages(user_id, active_at, comment_id);
create table video_messages(
    comment_id integer not null references video_comments(id) on delete cascade,
    user_id integer not null references users(id) on delete cascade,
    active_at real not null,
    primary key(comment_id, user_id)
) without rowid;
create index video_messages_by_user on video_messages(user_id, active_at, comment_id);

create trigger article_thread_begun after insert on article_comments
when new.group_id is null begin
    insert into article_messages(comment_id, user_id, active_at)
        select new.id, a.user_id, new.created_at from articles a
        where a.id = new.article_id and a.user_id <> new.user_id;
end;
create trigger article_thread_answered after insert on article_comments
when new.group_id is not null begin
    update article_messages set active_at = max(active_at, new.created_at)
        where comment_id = new.group_id;
    insert or ignore into article_messages(comment_id, user_id, active_at)
        select new.group_id, new.to_user_id,
               max(new.created_at, coalesce((select max(created_at) from article_comments
                                             where id = new.group_id or group_id = new.group_id),
                                            new.created_at))
        where new.to_user_id <> new.user_id;
end;
create trigger article_reply_removed after delete on article_comments
when old.group_id is not null begin
    update article_messages
        set active_at = coalesce((select max(created_at) from article_comments
                                  where id = old.group_id or group_id = old.group_id), active_at)
        where comment_id = old.group_id;
    delete from article_messages
        where comment_id = old.group_id and user_id = old.to_user_id
        and not exists(select 1 from article_comments r where r.group_id = old.group_id
                       and r.to_user_id = old.to_user_id and r.user_id <> old.to_user_id)
        and not exists(select 1 from article_comments c join articles a on a.id = c.article_id
                       where c.id = old.group_id and a.user_id = old.to_user_id
                       and c.user_id <> old.to_user_id);
end;

create trigger video_thread_begun after insert on video_comments
when new.parent_id is null begin
    insert into video_messages(comment_id, user_id, active_at)
        select new.id, v.user_id, new.created_at from videos v
        where v.id = new.video_id and v.user_id <> new.user_id;
end;
create trigger video_thread_answered after insert on video_comments
when new.parent_id is not null begin
    update video_messages set active_at = max(active_at, new.created_at)
        where comment_id = new.parent_id;
    insert or ignore into video_messages(comment_id, user_id, active_at)
        select new.parent_id, new.to_user_id,
               max(new.created_at, coalesce((select max(created_at) from video_comments
                                             where id = new.parent_id or parent_id = new.parent_id),
                                            new.created_at))
        where new.to_user_id <> new.user_id;
end;
create trigger video_reply_removed after delete on video_comments
when old.parent_id is not null begin
    update video_messages
        set active_at = coalesce((select max(created_at) from video_comments
                                  where id = old.parent_id or parent_id = old.parent_id), active_at)
        where comment_id = old.parent_id;
    delete from video_messages
        where comment_id = old.parent_id and user_id = old.to_user_id
        and not exists(select 1 from video_comments r where r.parent_id = old.parent_id
                       and r.to_user_id = old.to_user_id and r.user_id <> old.to_user_id)
        and not exists(select 1 from video_comments c join videos v on v.id = c.video_id
                       where c.id = old.parent_id and v.user_id = old.to_user_id
                       and c.user_id <> old.to_user_id);
end;

-- The threads already there.
with threads(id, active) as (
    select coalesce(group_id, id), max(created_at) from article_comments
    group by coalesce(group_id, id))
insert or ignore into article_messages(comment_id, user_id, active_at)
    select c.id, a.user_id, t.active from article_comments c
    join articles a on a.id = c.article_id join threads t on t.id = c.id
    where c.group_id is null and a.user_id <> c.user_id
    union all
    select r.group_id, r.to_user_id, t.active from article_comments r
    join threads t on t.id = r.group_id
    where r.to_user_id <> r.user_id;
with threads(id, active) as (
    select coalesce(parent_id, id), max(created_at) from video_comments
    group by coalesce(parent_id, id))
insert or ignore into video_messages(comment_id, user_id, active_at)
    select c.id, v.user_id, t.active from video_comments c
    join videos v on v.id = c.video_id join threads t on t.id = c.id
    where c.parent_id is null and v.user_id <> c.user_id
    union all
    select r.parent_id, r.to_user_id, t.active from video_comments r
    join threads t on t.id = r.parent_id
    where r.to_user_id <> r.user_id;
)sql"},
        {"text-search", R"sql(
-- The posts' and the videos' texts in trigram indexes, which find a keyword of three characters
-- or more anywhere in them without reading every row. The triggers keep them with their rows.
create virtual table articles_text using fts5(
    title, content, content = 'articles', content_rowid = 'id', tokenize = 'trigram');
create trigger articles_text_added after insert on articles begin
    insert into articles_text(rowid, title, content) values(new.id, new.title, new.content);
end;
create trigger articles_text_removed after delete on articles begin
    insert into articles_text(articles_text, rowid, title, content)
        values('delete', old.id, old.title, old.content);
end;
create trigger articles_text_changed after update of title, content on articles begin
    insert into articles_text(articles_text, rowid, title, content)
        values('delete', old.id, old.title, old.content);
    insert into articles_text(rowid, title, content) values(new.id, new.title, new.content);
end;
insert into articles_text(articles_text) values('rebuild');

create virtual table videos_text using fts5(
    title, describe, content = 'videos', content_rowid = 'id', tokenize = 'trigram');
create trigger videos_text_added after insert on videos begin
    insert into videos_text(rowid, title, describe) values(new.id, new.title, new.describe);
end;
create trigger videos_text_removed after delete on videos begin
    insert into videos_text(videos_text, rowid, title, describe)
        values('delete', old.id, old.title, old.describe);
end;
create trigger videos_text_changed after update of title, describe on videos begin
    insert into videos_text(videos_text, rowid, title, describe)
        values('delete', old.id, old.title, old.describe);
    insert into videos_text(rowid, title, describe) values(new.id, new.title, new.describe);
end;
insert into videos_text(videos_text) values('rebuild');
)sql"},
        {"shared-program-parts", R"sql(
-- A shared program's text in pieces of 64 KiB, in order, so that its page goes out a piece at a
-- time instead of being read and made whole.
create table shared_program_parts(
    program_id integer not null references shared_programs(id) on delete cascade,
    position integer not null,
    bytes blob not null,
    primary key(program_id, position)
);
with recursive pieces(id, position) as (
    select id, 0 from shared_programs where length(cast(source as blob)) > 0
    union all
    select p.id, p.position + 1 from pieces p join shared_programs s on s.id = p.id
    where (p.position + 1) * 65536 < length(cast(s.source as blob)))
insert into shared_program_parts(program_id, position, bytes)
    select p.id, p.position, substr(cast(s.source as blob), p.position * 65536 + 1, 65536)
    from pieces p join shared_programs s on s.id = p.id;
alter table shared_programs drop column source;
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
        {"ids-never-reused", nullptr, neverReuseIds},
        {"movie-digests", R"sql(
-- What a video's movie's bytes hash to (BLAKE2b-256), made the first time another upload of the
-- same title and size is compared with it, so that the same upload sent again is found in the
-- transaction that would store it without reading the movies there again.
alter table videos add column digest text;
)sql"},
        {"gone-items-forgotten", nullptr, forgetGoneItems},
        {"post-text-as-shown", nullptr, searchPostsAsShown},
        {"views-of-gone-items-dropped", nullptr, forgetLooseReferences},
        {"send-replies", R"sql(
-- The first reply to a send that carried a key (a comment, a post, a code sent ...), so that its
-- repeat, a retry after a lost reply, is answered with it and stores nothing again; kept a day.
-- The key is kept as its hash and the reply sealed under it: a registration's reply holds an
-- access code.
create table send_replies(
    operation text not null,  -- its script and type, as the log names it
    caller integer not null,  -- the signed-in user; 0 for an operation sent signed out
    key_hash text not null,
    reply text not null,
    answered_at real not null,
    primary key(operation, caller, key_hash)
);
create index send_replies_by_time on send_replies(answered_at);
)sql"},
    };
    // Returned by reference to the static, which lives until the program ends.
    return steps;
}

}  // namespace devserver

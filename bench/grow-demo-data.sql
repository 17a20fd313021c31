-- Grows the local server's demo data (a data folder's devserver.db, seeded) to `factor` times its
-- users, posts, comments, videos and their stars, follows, favourites, views and searches: each
-- copy n (1 to factor - 1) has its rows under ids moved by n times the table's largest id, a
-- minute older per copy. The demo account stays one: its rows in every copy are its own, so its
-- own lists and messages grow as much as the rest. Files are shared with the originals; the
-- messages and the text indexes follow from the schema's triggers.
--
--     sqlite3 DIR/devserver.db "create temp table growth(factor); insert into growth values(300);" \
--         ".read bench/grow-demo-data.sql"
--
-- Run it once, on data seeded and not grown before.

create temp table copies(n integer primary key);
insert into temp.copies(n)
    with recursive c(n) as (select 1 union all select n + 1 from c
                            where n + 1 < (select factor from temp.growth))
    select n from c where n < (select factor from temp.growth);

create temp table strides as select
    (select max(id) from users) as users,
    (select max(id) from articles) as articles,
    (select max(id) from article_comments) as comments,
    (select max(id) from videos) as videos,
    (select max(id) from video_comments) as video_comments,
    (select max(id) from recent_views) as views,
    (select id from users where phone = '13912345678') as demo;

-- A user of copy n: the demo account is itself in every copy.
create temp view moved_users as
    select u.id as id, c.n as n,
           case when u.id = s.demo then u.id else u.id + c.n * s.users end as moved
    from users u, temp.copies c, temp.strides s;

insert into users(id, phone, qq_openid, password_hash, name, sex, icon, push_id, device_type,
                  created_at)
    select m.moved, u.phone || '-' || m.n, u.qq_openid || '-' || m.n, u.password_hash,
           u.name || m.n, u.sex, u.icon, '', 0, u.created_at - m.n * 60
    from users u join temp.moved_users m on m.id = u.id where m.moved <> u.id;
insert into user_tags(user_id, tag_id, position)
    select m.moved, t.tag_id, t.position from user_tags t
    join temp.moved_users m on m.id = t.user_id where m.moved <> t.user_id;

insert into articles(id, user_id, title, content, shown_body, pic_occupy, view_count, created_at)
    select a.id + m.n * s.articles, m.moved, a.title, a.content, a.shown_body, a.pic_occupy,
           a.view_count, a.created_at - m.n * 60
    from articles a join temp.moved_users m on m.id = a.user_id, temp.strides s;
insert into article_pictures(article_id, name, file, position)
    select p.article_id + c.n * s.articles, p.name, p.file, p.position
    from article_pictures p, temp.copies c, temp.strides s;
insert into article_tags(article_id, tag_id, position)
    select t.article_id + c.n * s.articles, t.tag_id, t.position
    from article_tags t, temp.copies c, temp.strides s;
insert into article_stars(article_id, user_id)
    select x.article_id + m.n * s.articles, m.moved
    from article_stars x join temp.moved_users m on m.id = x.user_id, temp.strides s;
insert into article_follows(article_id, user_id, created_at)
    select x.article_id + m.n * s.articles, m.moved, x.created_at - m.n * 60
    from article_follows x join temp.moved_users m on m.id = x.user_id, temp.strides s;
-- Comments before their replies, which name them.
insert into article_comments(id, article_id, group_id, user_id, to_user_id, content, created_at)
    select x.id + m.n * s.comments, x.article_id + m.n * s.articles, null, m.moved, null,
           x.content, x.created_at - m.n * 60
    from article_comments x join temp.moved_users m on m.id = x.user_id, temp.strides s
    where x.group_id is null order by m.n, x.id;
insert into article_comments(id, article_id, group_id, user_id, to_user_id, content, created_at)
    select x.id + m.n * s.comments, x.article_id + m.n * s.articles,
           x.group_id + m.n * s.comments, m.moved, t.moved, x.content, x.created_at - m.n * 60
    from article_comments x join temp.moved_users m on m.id = x.user_id
    left join temp.moved_users t on t.id = x.to_user_id and t.n = m.n, temp.strides s
    where x.group_id is not null order by m.n, x.id;
insert into comment_stars(comment_id, user_id)
    select x.comment_id + m.n * s.comments, m.moved
    from comment_stars x join temp.moved_users m on m.id = x.user_id, temp.strides s;
insert into comment_collects(comment_id, user_id, created_at)
    select x.comment_id + m.n * s.comments, m.moved, x.created_at - m.n * 60
    from comment_collects x join temp.moved_users m on m.id = x.user_id, temp.strides s;

insert into videos(id, user_id, tag_id, title, describe, file, cover, size, duration, created_at)
    select v.id + m.n * s.videos, m.moved, v.tag_id, v.title, v.describe, v.file, v.cover, v.size,
           v.duration, v.created_at - m.n * 60
    from videos v join temp.moved_users m on m.id = v.user_id, temp.strides s;
insert into video_comments(id, video_id, parent_id, user_id, to_user_id, content, created_at)
    select x.id + m.n * s.video_comments, x.video_id + m.n * s.videos, null, m.moved, null,
           x.content, x.created_at - m.n * 60
    from video_comments x join temp.moved_users m on m.id = x.user_id, temp.strides s
    where x.parent_id is null order by m.n, x.id;
insert into video_comments(id, video_id, parent_id, user_id, to_user_id, content, created_at)
    select x.id + m.n * s.video_comments, x.video_id + m.n * s.videos,
           x.parent_id + m.n * s.video_comments, m.moved, t.moved, x.content,
           x.created_at - m.n * 60
    from video_comments x join temp.moved_users m on m.id = x.user_id
    left join temp.moved_users t on t.id = x.to_user_id and t.n = m.n, temp.strides s
    where x.parent_id is not null order by m.n, x.id;
insert into video_favourites(user_id, video_id, created_at)
    select m.moved, x.video_id + m.n * s.videos, x.created_at - m.n * 60
    from video_favourites x join temp.moved_users m on m.id = x.user_id, temp.strides s;
insert into video_subscriptions(user_id, uploader_id, created_at)
    select m.moved, u.moved, x.created_at - m.n * 60
    from video_subscriptions x join temp.moved_users m on m.id = x.user_id
    join temp.moved_users u on u.id = x.uploader_id and u.n = m.n;

insert into user_follows(follower_id, user_id, created_at)
    select f.moved, u.moved, x.created_at - f.n * 60
    from user_follows x join temp.moved_users f on f.id = x.follower_id
    join temp.moved_users u on u.id = x.user_id and u.n = f.n;
insert into recent_views(id, user_id, kind, item_id, viewed_at)
    select x.id + m.n * s.views, m.moved, x.kind,
           x.item_id + m.n * (case x.kind when 1 then s.videos else s.articles end),
           x.viewed_at - m.n * 60
    from recent_views x join temp.moved_users m on m.id = x.user_id, temp.strides s;
insert into search_history(user_id, kind, keyword, searched_at)
    select m.moved, x.kind, x.keyword || ' ' || m.n, x.searched_at - m.n * 60
    from search_history x join temp.moved_users m on m.id = x.user_id;

drop view temp.moved_users;
drop table temp.strides;
drop table temp.copies;

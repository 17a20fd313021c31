-- The database shipped with the app; copied into Documents/ on first use.
CREATE TABLE tbl_dbinfo (id INTEGER PRIMARY KEY, version varchar(20));
INSERT INTO tbl_dbinfo(version) VALUES ('1.0.0');
CREATE TABLE tbl_userdata (userId TEXT, jsonStr TEXT);
CREATE TABLE tbl_pushmsg (id INTEGER PRIMARY KEY AUTOINCREMENT, pushtype INTEGER, pushmsgtext TEXT);
CREATE TABLE tbl_searchhistory (searchtext TEXT PRIMARY KEY, searchdata TEXT);

-- Template of the user database "user.db". The client creates its other user tables itself on
-- first start; it only requires NUMBER_RULES_USER to be present.
-- SEG_rec lives here: the recommendations are downloaded per user and must survive both restarts
-- and rebuilds of the program folder's files. Its columns hold the file's fields as given, so all text.

CREATE TABLE NUMBER_RULES_USER (SLN_ID INTEGER PRIMARY KEY, name VARCHAR(100));
CREATE TABLE NUMBER_RULES_USER_MAP (sln_id INTEGER, rule_id INTEGER);
CREATE TABLE NUMBER_BUILD_HISTORY (BUILD_ID INTEGER PRIMARY KEY, BUILD_DATE VARCHAR(100), REGION VARCHAR(1000),
    TOTAL INTEGER, SEGMENTS TEXT, RULE_IDS VARCHAR(1000));
CREATE TABLE SHKJ_ZXSH_TASK_SERVER (SSID VARCHAR(100), DEAL_STATUS CHAR(1), PROVINCE VARCHAR(100), CITY VARCHAR(100),
    UPDATEDAYS NUMERIC, ISP CHAR(1), NEED_NUM NUMERIC, REAL_NUM NUMERIC, INSERTTIME VARCHAR(100),
    FINISHTIME VARCHAR(100), USER_CODE VARCHAR(100), SEG TEXT);
CREATE TABLE SEG_rec (seg VARCHAR(7), province VARCHAR(20), city VARCHAR(50), zipcode VARCHAR(10),
    s1 VARCHAR(20), s2 VARCHAR(20), s3 VARCHAR(20), s4 VARCHAR(20),
    sample_index VARCHAR(20), rec_index VARCHAR(20), check_day VARCHAR(20));

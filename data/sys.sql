-- System database "sys.db": the tables the client expects to find, and the rows it ships with.
-- Statements that insert whole rows without a column list rely on the column orders below.
-- Add delivered rows as INSERT statements at the end; the build runs this file in one transaction.

CREATE TABLE CONFIG (name VARCHAR(100), value VARCHAR(1000));
CREATE TABLE ad (adurl VARCHAR(500), adtext VARCHAR(500));
CREATE TABLE page_ad (ad_id VARCHAR(100), ad_url VARCHAR(500));
CREATE TABLE corp_prefix (corp VARCHAR(10), prefix VARCHAR(1000));
CREATE TABLE srv_param (srv_id VARCHAR(100), srv_param_name VARCHAR(100), srv_param_value VARCHAR(1000));
CREATE TABLE client_config (id VARCHAR(100), name VARCHAR(100), notice_url VARCHAR(500), host VARCHAR(100), port VARCHAR(10));
CREATE TABLE NUMBER_RULES (RULE_ID INTEGER PRIMARY KEY, name VARCHAR(100), regex VARCHAR(1000));
CREATE TABLE NUMBER_RULES_SYSTEM (sln_id INTEGER PRIMARY KEY, name VARCHAR(100));
CREATE TABLE NUMBER_RULES_SYSTEM_MAP (sln_id INTEGER, rule_id INTEGER);

-- Settings. Addresses point at the local host, where the project's test servers answer; a
-- release replaces them. Folders, the machine identity and the provider choice start empty.
INSERT INTO CONFIG VALUES ('app_name', 'Halvane');
INSERT INTO CONFIG VALUES ('website_title', 'Halvane官方网站');
INSERT INTO CONFIG VALUES ('website_url', 'http://localhost/');
INSERT INTO CONFIG VALUES ('helpme_url', 'http://localhost/help/helpme.html');
INSERT INTO CONFIG VALUES ('riddle_url', 'http://localhost/ad/riddle.html');
INSERT INTO CONFIG VALUES ('banner_ad', '欢迎使用Halvane号码工具');
INSERT INTO CONFIG VALUES ('sso_pay_url', 'http://localhost/sso/pay.html');
INSERT INTO CONFIG VALUES ('sso_account_url', 'http://localhost/sso/account.html');
INSERT INTO CONFIG VALUES ('sso_reg_url', 'http://localhost/sso/register.html');
INSERT INTO CONFIG VALUES ('sso_host', 'localhost');
INSERT INTO CONFIG VALUES ('vorn_host', 'localhost');
INSERT INTO CONFIG VALUES ('dataconfig_url', 'http://localhost/halvane/dataconfig.xml');
INSERT INTO CONFIG VALUES ('appconfig_url', 'http://localhost/halvane/appconfig.xml');
INSERT INTO CONFIG VALUES ('authcode_syspara', 'hv2021-syspara');
INSERT INTO CONFIG VALUES ('authcode_url', 'hv2021-url-%1');
INSERT INTO CONFIG VALUES ('authcode_srvtime', 'hv2021-srvtime');
INSERT INTO CONFIG VALUES ('authcode_seg', 'hv2021-seg');
INSERT INTO CONFIG VALUES ('authcode_encrypt', 'hv2021-encrypt');
INSERT INTO CONFIG VALUES ('appupdate_name', './HalvaneUpdate');
INSERT INTO CONFIG VALUES ('resource_name', 'halvane.rcc');
INSERT INTO CONFIG VALUES ('qss_name', ':/qss/halvane.qss');
INSERT INTO CONFIG VALUES ('splashimage_name', ':/images/splash.png');
INSERT INTO CONFIG VALUES ('splashtext_color', 'white');
INSERT INTO CONFIG VALUES ('cache_path', '../Data/cache');
INSERT INTO CONFIG VALUES ('JSJCpnumMaxSize', '500000');
INSERT INTO CONFIG VALUES ('JSJCpnumMinSize', '1000');
INSERT INTO CONFIG VALUES ('JSJCmonthMaxNum_free', '100000');
INSERT INTO CONFIG VALUES ('JSJCmonthMaxNum_pay', '10000000');
INSERT INTO CONFIG VALUES ('default_notice_host', 'localhost');

-- Carrier prefixes (virtual-operator prefixes belong to none of the three), written as SQL text
-- literals; segments beginning with 1349 are China Telecom's whatever these lists say.
INSERT INTO corp_prefix VALUES ('CMCC', '''134'',''135'',''136'',''137'',''138'',''139'',''147'',''148'',''150'',''151'',''152'',''157'',''158'',''159'',''172'',''178'',''182'',''183'',''184'',''187'',''188'',''195'',''197'',''198''');
INSERT INTO corp_prefix VALUES ('CUTC', '''130'',''131'',''132'',''145'',''146'',''155'',''156'',''166'',''175'',''176'',''185'',''186'',''196''');
INSERT INTO corp_prefix VALUES ('CTCC', '''133'',''149'',''153'',''173'',''177'',''180'',''181'',''189'',''190'',''191'',''193'',''199''');

-- Number-check client configuration used until the first data-configuration refresh.
INSERT INTO client_config VALUES ('default', 'default', 'localhost', 'localhost', '86');

-- Number rules: regular expressions that a number's four-digit suffix must match whole.
INSERT INTO NUMBER_RULES VALUES (1, '尾号AAAA', '(\d)\1\1\1');
INSERT INTO NUMBER_RULES VALUES (2, '尾号AAA', '\d(\d)\1\1');
INSERT INTO NUMBER_RULES VALUES (3, '尾号ABAB', '(\d\d)\1');
INSERT INTO NUMBER_RULES VALUES (4, '尾号AABB', '(\d)\1(\d)\2');
INSERT INTO NUMBER_RULES VALUES (5, '尾号ABCD', '0123|1234|2345|3456|4567|5678|6789');
INSERT INTO NUMBER_RULES VALUES (6, '尾号DCBA', '3210|4321|5432|6543|7654|8765|9876');
INSERT INTO NUMBER_RULES VALUES (7, '尾号ABBA', '(\d)(\d)\2\1');
INSERT INTO NUMBER_RULES VALUES (8, '尾号AAAB', '(\d)\1\1\d');
INSERT INTO NUMBER_RULES VALUES (9, '尾号AA', '\d\d(\d)\1');
INSERT INTO NUMBER_RULES VALUES (10, '尾号8', '\d{3}8');
INSERT INTO NUMBER_RULES VALUES (11, '尾号6', '\d{3}6');
INSERT INTO NUMBER_RULES VALUES (12, '尾号88', '\d{2}88');
INSERT INTO NUMBER_RULES VALUES (13, '后四位不含4', '[0-35-9]{4}');

INSERT INTO NUMBER_RULES_SYSTEM VALUES (1, '靓号精选');
INSERT INTO NUMBER_RULES_SYSTEM VALUES (2, '对子号');
INSERT INTO NUMBER_RULES_SYSTEM VALUES (3, '顺子号');
INSERT INTO NUMBER_RULES_SYSTEM VALUES (4, '吉利尾号');
INSERT INTO NUMBER_RULES_SYSTEM VALUES (5, '后四位不含4');

INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (1, 1);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (1, 2);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (1, 3);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (1, 4);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (1, 5);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (2, 3);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (2, 4);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (2, 7);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (2, 9);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (3, 5);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (3, 6);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (4, 10);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (4, 11);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (4, 12);
INSERT INTO NUMBER_RULES_SYSTEM_MAP VALUES (5, 13);

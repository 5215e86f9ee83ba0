# point_at_host <database key file> <sys.db> <web port>: every address of the system database
# names the fake host on 127.0.0.1.
# The pages and the providers' rows stand for what an earlier configuration refresh stored.
point_at_host() {
    web=http://127.0.0.1:$3
    {
        # The password goes in on standard input, never on a command line.
        printf "PRAGMA key='%s';\n" "$(sed "s/'/''/g" "$1")"
        cat << EOF
BEGIN;
UPDATE CONFIG SET value = '127.0.0.1' WHERE name IN ('sso_host', 'vorn_host', 'default_notice_host');
UPDATE CONFIG SET value = replace(value, 'http://localhost/', '$web/') WHERE value LIKE 'http://localhost/%';
DELETE FROM client_config;
INSERT INTO client_config VALUES ('default', 'default', '127.0.0.1', '127.0.0.1', '86');
INSERT INTO client_config VALUES ('tekh', 'tekh', '$web/notice/tekh.html', '127.0.0.1', '86');
INSERT INTO client_config VALUES ('dukh', 'dukh', '$web/notice/dukh.html', '127.0.0.1', '86');
DELETE FROM page_ad;
INSERT INTO page_ad VALUES ('ad_app2_index_up', '$web/ad/index_up.html');
INSERT INTO page_ad VALUES ('ad_app2_index_bottom', '$web/ad/index_bottom.html');
INSERT INTO page_ad VALUES ('ad_app2_riddle', '$web/ad/riddle.html');
INSERT INTO page_ad VALUES ('ad_app2_zxsh', '$web/ad/zxsh.html');
INSERT INTO page_ad VALUES ('ad_app2_wool', '$web/ad/wool.html');
INSERT INTO page_ad VALUES ('ad_app2_help', '$web/ad/help.html');
COMMIT;
SELECT name || ' = ' || value FROM CONFIG WHERE value LIKE '%localhost%';
EOF
    } | sqlcipher -batch -bail "$2" > "$2.left" 2>&1
    # Only the PRAGMA's "ok" may come back; any row still naming localhost is reported.
    if grep -v '^ok$' "$2.left" >&2; then
        echo "sys.db still names another host, or could not be changed" >&2
        exit 1
    fi
    rm -f "$2.left"
}

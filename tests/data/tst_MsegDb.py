"""Checks the generated database files against python3-phonenumbers and the tables the client needs.

usage: tst_MsegDb.py SQLCIPHER DB_DIR USER_DB_TEMPLATE, with KOV_DB_KEY_FILE naming the password file.
"""

import os
import random
import re
import subprocess
import sys
import unittest

import phonenumbers
from phonenumbers import geocoder

SQLCIPHER, DB_DIR, USER_DB_TEMPLATE = sys.argv[1:4]
SYS_DB = os.path.join(DB_DIR, "sys.db")
MSEG_DB = os.path.join(DB_DIR, "mseg.db")

PROVINCES = ("北京", "天津", "上海", "重庆", "河北", "山西", "辽宁", "吉林", "黑龙江", "江苏", "浙江",
             "安徽", "福建", "江西", "山东", "河南", "湖北", "湖南", "广东", "海南", "四川", "贵州",
             "云南", "陕西", "甘肃", "青海", "内蒙古", "广西", "西藏", "宁夏", "新疆")

SYS_TABLES = {
    "CONFIG": ["name", "value"],
    "ad": ["adurl", "adtext"],
    "page_ad": ["ad_id", "ad_url"],
    "corp_prefix": ["corp", "prefix"],
    "srv_param": ["srv_id", "srv_param_name", "srv_param_value"],
    "client_config": ["id", "name", "notice_url", "host", "port"],
    "NUMBER_RULES": ["RULE_ID", "name", "regex"],
    "NUMBER_RULES_SYSTEM": ["sln_id", "name"],
    "NUMBER_RULES_SYSTEM_MAP": ["sln_id", "rule_id"],
}
MSEG_TABLES = {
    "MSEG": ["seg", "province", "city", "areacode"],
    "CITY": ["province", "city", "areacode", "total"],
    "CONFIG": ["name", "value"],
}
USER_TABLES = {
    "NUMBER_RULES_USER": ["SLN_ID", "name"],
    "NUMBER_RULES_USER_MAP": ["sln_id", "rule_id"],
    "NUMBER_BUILD_HISTORY": ["BUILD_ID", "BUILD_DATE", "REGION", "TOTAL", "SEGMENTS", "RULE_IDS"],
    "SHKJ_ZXSH_TASK_SERVER": ["SSID", "DEAL_STATUS", "PROVINCE", "CITY", "UPDATEDAYS", "ISP", "NEED_NUM",
                              "REAL_NUM", "INSERTTIME", "FINISHTIME", "USER_CODE", "SEG"],
    "SEG_rec": ["seg", "province", "city", "zipcode", "s1", "s2", "s3", "s4", "sample_index", "rec_index",
                "check_day"],
}
# Created by the client on first start, so the template must leave them out.
CLIENT_CREATED_TABLES = ("FILE_UPLOAD", "SHKJ_CHECK", "SHXZ_SHKJ", "USER_LOGON", "BZJC_CHECK_DEALING",
                         "BZJC_CHECK_FINISHED", "SHKJ_ZXSH_TASK", "SHKJ_ZXSH_TASK_PACKNO",
                         "WOOL_CHECK_DEALING", "WOOL_CHECK_FINISHED")


def password():
    with open(os.environ["KOV_DB_KEY_FILE"], encoding="utf-8") as f:
        return f.read().rstrip("\r\n")


def run_sql(path, sql, key=None):
    """Rows of the last statements' results, fields split on "|"; raises on any sqlcipher error."""
    key = password() if key is None else key
    script = "PRAGMA key='%s';\n%s\n" % (key.replace("'", "''"), sql)
    result = subprocess.run([SQLCIPHER, "-batch", "-bail", path], input=script.encode("utf-8"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError("%s: %s" % (path, result.stderr.decode("utf-8", "replace").strip()))
    return [line.split("|") for line in result.stdout.decode("utf-8").splitlines()]


def tables(path):
    names = [row[0] for row in run_sql(path, "SELECT name FROM sqlite_master WHERE type='table';")]
    return {name: [row[1] for row in run_sql(path, "PRAGMA table_info(%s);" % name)] for name in names}


def describe(number):
    return geocoder.description_for_number(phonenumbers.parse("+86" + number), "zh")


def names_region(description, province, city):
    """Whether a geocoder description ("广东省深圳市", "北京市") names this province and city."""
    if not description.startswith(province):
        return False
    rest = description[len(province):]
    if rest[:1] in ("省", "市"):
        rest = rest[1:]
    return city == province if rest == "" else rest.startswith(city)


class DeliveredDatabases(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.segments = {row[0]: row[1:] for row in
                        run_sql(MSEG_DB, "SELECT seg, province, city, areacode FROM MSEG;")}
        cls.cities = run_sql(MSEG_DB, "SELECT province, city, areacode, total FROM CITY;")

    def test_files_are_encrypted_with_the_password(self):
        for path in (SYS_DB, MSEG_DB, USER_DB_TEMPLATE):
            with open(path, "rb") as f:
                self.assertNotEqual(f.read(15), b"SQLite format 3", path)
            with self.assertRaises(RuntimeError, msg=path):
                run_sql(path, "SELECT count(*) FROM sqlite_master;", key=password() + "x")

    def test_tables_and_column_orders(self):
        for path, expected in ((SYS_DB, SYS_TABLES), (MSEG_DB, MSEG_TABLES), (USER_DB_TEMPLATE, USER_TABLES)):
            with self.subTest(path=path):
                self.assertEqual(tables(path), expected)

    def test_user_template_leaves_client_tables_out(self):
        found = {name.upper() for name in tables(USER_DB_TEMPLATE)}
        self.assertEqual(found & set(CLIENT_CREATED_TABLES), set())
        # Unqualified names resolve in num and sys before user, so no user table may be shadowed there.
        shadowing = {name.upper() for name in list(tables(SYS_DB)) + list(tables(MSEG_DB))}
        self.assertEqual(shadowing & (found | set(CLIENT_CREATED_TABLES)), set())

    def test_row_id_keys_of_user_tables(self):
        for table, key in (("NUMBER_RULES_USER", "SLN_ID"), ("NUMBER_BUILD_HISTORY", "BUILD_ID")):
            info = run_sql(USER_DB_TEMPLATE, "PRAGMA table_info(%s);" % table)
            self.assertIn([key, "INTEGER", "1"], [[row[1], row[2], row[5]] for row in info], table)

    def test_segment_count_and_version(self):
        self.assertGreater(len(self.segments), 250000)
        self.assertTrue(all(re.fullmatch(r"1[3-9]\d{5}", seg) for seg in self.segments))
        versions = run_sql(MSEG_DB, "SELECT value FROM CONFIG WHERE name='seg_version';")
        self.assertEqual(len(versions), 1)
        self.assertNotEqual(versions[0][0], "")

    def test_segments_match_geocoder(self):
        first_of_city = {}
        for seg in sorted(self.segments):
            first_of_city.setdefault(tuple(self.segments[seg][:2]), seg)
        self.assertEqual({province for province, _ in first_of_city}, set(PROVINCES))
        sample = set(first_of_city.values()) | set(random.Random(7).sample(sorted(self.segments), 3000))
        mismatches = []
        for seg in sorted(sample):
            province, city, _ = self.segments[seg]
            description = describe(seg + "0000")
            if not names_region(description, province, city):
                mismatches.append("%s: %s/%s, geocoder %s" % (seg, province, city, description))
        self.assertEqual(mismatches, [])

    def test_every_segment_with_a_province_is_present(self):
        missing = []
        for seg in random.Random(11).sample(range(1300000, 2000000), 5000):
            description = describe("%d0000" % seg)
            if description.startswith(PROVINCES) and str(seg) not in self.segments:
                missing.append("%d: %s" % (seg, description))
        self.assertEqual(missing, [])

    def test_city_totals(self):
        counted = {}
        for province, city, areacode in self.segments.values():
            counted[(province, city, areacode)] = counted.get((province, city, areacode), 0) + 1
        totals = {(province, city, areacode): int(total) for province, city, areacode, total in self.cities}
        self.assertEqual(len(totals), len(self.cities))
        differing = {region: (totals.get(region), counted.get(region)) for region in set(totals) | set(counted)
                     if totals.get(region) != counted.get(region)}
        self.assertEqual(differing, {}, "CITY total, segments counted")
        self.assertEqual(sum(totals.values()), len(self.segments))

    def test_city_names_and_area_codes(self):
        codes = {}
        wrong = []
        for province, city, areacode, _ in self.cities:
            codes[(province, city)] = areacode
            if not re.fullmatch(r"0\d{2,3}", areacode) or city.endswith(("市", "地区", "自治州", "盟")):
                wrong.append("%s/%s: %r" % (province, city, areacode))
                continue
            # The fixed-line area of the code lies in the same province.
            descriptions = [describe(areacode[1:] + local) for local in ("62345678", "2345678")]
            if not any(d.startswith(province) for d in descriptions):
                wrong.append("%s/%s: %s is %s" % (province, city, areacode, descriptions))
        self.assertEqual(wrong, [])
        self.assertEqual(len(codes), len(self.cities), "one area code per city")
        self.assertEqual(codes[("广东", "深圳")], "0755")
        self.assertEqual(codes[("北京", "北京")], "010")
        self.assertEqual(codes[("河北", "秦皇岛")], "0335")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)

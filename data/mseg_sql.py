"""Writes the SQL of the segment database "mseg.db" from the geocoding data of python3-phonenumbers.

usage: mseg_sql.py OUTPUT

Every 7-digit mobile segment (13 to 19) whose description names a province becomes one MSEG row
with the province and city in their short form ("广东", "深圳"; "北京", "北京" for a municipality)
and the city's area code with its leading zero ("0755"). Prefixes shorter than seven digits stand
for all their segments; a longer prefix overrides a shorter one, as in the geocoder. The area codes
come from the Chinese fixed-line entries of the same data, which carry the same descriptions.
"""

import sys

import phonenumbers
from phonenumbers.geodata import GEOCODE_DATA

SEGMENT_DIGITS = 7
MOBILE_FIRST_DIGITS = "3456789"

MUNICIPALITIES = ("北京", "天津", "上海", "重庆")
PROVINCES = MUNICIPALITIES + (
    "河北", "山西", "辽宁", "吉林", "黑龙江", "江苏", "浙江", "安徽", "福建", "江西", "山东", "河南",
    "湖北", "湖南", "广东", "海南", "四川", "贵州", "云南", "陕西", "甘肃", "青海",
    "内蒙古", "广西", "西藏", "宁夏", "新疆")
# Longest first, so that "壮族自治区" is not cut as "自治区".
PROVINCE_SUFFIXES = ("维吾尔自治区", "壮族自治区", "回族自治区", "自治区", "省", "市")

# Peoples named in the autonomous prefectures; "延边朝鲜族自治州" is shown as "延边".
PEOPLES = ("朝鲜", "土家", "景颇", "哈尼", "傈僳", "布依", "蒙古", "苗", "傣", "白", "彝", "壮", "藏", "羌",
           "侗", "回")
PEOPLE_FORMS = tuple(people + "族" for people in PEOPLES) + ("柯尔克孜", "哈萨克", "蒙古")
CITY_SUFFIXES = ("地区", "林区", "市", "盟", "县")

# The fixed-line entries misspell one city of a shared area.
FIXED_LINE_SPELLING = {"株州": "株洲"}
# Cities without a fixed-line entry of their own dial within a neighbour's area.
SHARES_AREA_OF = {
    ("安徽", "亳州"): ("安徽", "阜阳"),
    ("湖北", "潜江"): ("湖北", "仙桃"),
    ("湖北", "神农架"): ("湖北", "十堰"),
    ("广西", "崇左"): ("广西", "南宁"),
    ("广西", "来宾"): ("广西", "柳州"),
    ("广西", "贵港"): ("广西", "玉林"),
    ("广西", "贺州"): ("广西", "梧州"),
    ("甘肃", "嘉峪关"): ("甘肃", "酒泉"),
    ("甘肃", "金昌"): ("甘肃", "武威"),
}
# A prefecture with two fixed-line entries keeps the one of its seat.
SEAT_AREA_CODE = {("新疆", "伊犁"): "0999"}


def split_province(description):
    """Returns (province, rest of the description), or (None, None) when no province is named."""
    for province in PROVINCES:
        if description.startswith(province):
            rest = description[len(province):]
            for suffix in PROVINCE_SUFFIXES:
                if rest.startswith(suffix):
                    rest = rest[len(suffix):]
                    break
            return province, rest
    return None, None


def strip_suffix(name, suffix):
    if name.endswith(suffix) and len(name) - len(suffix) >= 2:
        return name[:-len(suffix)], True
    return name, False


def short_city(name):
    name, prefecture = strip_suffix(name, "自治州")
    if prefecture:
        while True:
            form = next((f for f in PEOPLE_FORMS if name.endswith(f) and len(name) - len(f) >= 2), None)
            if form is None:
                return name
            name = name[:-len(form)]
    for suffix in CITY_SUFFIXES:
        name, stripped = strip_suffix(name, suffix)
        if stripped:
            break
    return name


def regions(description):
    """Returns the province and the short city names that a description names, in its order."""
    province, rest = split_province(description)
    if province is None:
        return None, []
    if province in MUNICIPALITIES:
        return province, [province]
    return province, [short_city(part) for part in rest.split("、") if part]


def mobile_segments():
    """Maps every 7-digit mobile segment to its description, longer prefixes overriding shorter."""
    prefixes = {}
    for key, names in GEOCODE_DATA.items():
        digits = key[2:]
        if (key.startswith("861") and len(digits) <= SEGMENT_DIGITS
                and digits[1:2] and digits[1] in MOBILE_FIRST_DIGITS and "zh" in names):
            prefixes[digits] = names["zh"]
    segments = {}
    for prefix in sorted(prefixes, key=len):
        free = SEGMENT_DIGITS - len(prefix)
        for tail in range(10 ** free):
            segments[prefix + (str(tail).zfill(free) if free else "")] = prefixes[prefix]
    return segments


def fixed_line_area_code(prefix):
    """The area code, without its 0, of the numbers that a fixed-line prefix of the data describes.

    The data shortens a prefix that one area code fills ("33" stands for 335), so the code is read
    from the numbers that the metadata accepts under the prefix.
    """
    codes = set()
    for head in [prefix] + [prefix + digit for digit in "0123456789"]:
        for local in ("2345678", "62345678"):
            number = phonenumbers.parse("+86" + head + local)
            if phonenumbers.is_valid_number(number):
                length = phonenumbers.length_of_geographical_area_code(number)
                if 0 < length <= len(head):
                    codes.add(head[:length])
    return min(codes, key=lambda code: (len(code), code)) if codes else None


def area_codes():
    """Maps (province, city) to its area code from the Chinese fixed-line entries.

    A city named alone wins over a shared entry, and in shared entries the city named earlier,
    then the shorter code wins ("028" for 资阳, which the data lists under 028 and 0832).
    """
    candidates = {}
    for key, names in GEOCODE_DATA.items():
        prefix = key[2:]
        if not key.startswith("86") or "zh" not in names or (prefix.startswith("1") and prefix != "10"):
            continue
        code = fixed_line_area_code(prefix)
        if code is None:
            continue
        province, cities = regions(names["zh"])
        for position, city in enumerate(cities):
            city = FIXED_LINE_SPELLING.get(city, city)
            rank = (len(cities) > 1, position, len(code), code)
            region = (province, city)
            if region not in candidates or rank < candidates[region]:
                candidates[region] = rank
    codes = {region: "0" + rank[3] for region, rank in candidates.items()}
    codes.update(SEAT_AREA_CODE)
    for region, neighbour in SHARES_AREA_OF.items():
        if region not in codes and neighbour in codes:
            codes[region] = codes[neighbour]
    return codes


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    codes = area_codes()
    rows = []
    for segment, description in sorted(mobile_segments().items()):
        province, cities = regions(description)
        if province is None or not cities:
            continue
        city = cities[0]
        if (province, city) not in codes:
            sys.stderr.write("mseg.db: no area code for %s %s\n" % (province, city))
        rows.append("INSERT INTO MSEG VALUES(%s,%s,%s,%s);" % (
            quoted(segment), quoted(province), quoted(city), quoted(codes.get((province, city), ""))))

    with open(argv[1], "w", encoding="utf-8") as out:
        out.write("CREATE TABLE MSEG (seg CHAR(7) PRIMARY KEY, province VARCHAR(20), city VARCHAR(50),"
                  " areacode VARCHAR(4));\n")
        out.write("CREATE TABLE CITY (province VARCHAR(20), city VARCHAR(50), areacode VARCHAR(4),"
                  " total INTEGER);\n")
        out.write("CREATE TABLE CONFIG (name VARCHAR(100), value VARCHAR(100));\n")
        out.write("\n".join(rows))
        out.write("\nINSERT INTO CITY SELECT province, city, areacode, count(*) FROM MSEG"
                  " GROUP BY province, city, areacode;\n")
        # The version of the libphonenumber data the segments were taken from.
        out.write("INSERT INTO CONFIG VALUES('seg_version', %s);\n" % quoted(phonenumbers.__version__))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

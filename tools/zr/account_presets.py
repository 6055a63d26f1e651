"""The account presets of the comparison analysis that data-set step 0.3.3 writes, by data kind: each
account's search reading and its good and bad thresholds."""

# Search readings by account code; accounts named in EMPTY get an empty reading.
KANA = {
    "corporation": """1101 genki, 1102 touza, 1112 futsu, 1122 teiki, 1127 teiki, 1132 sonot, 1141 uketo,
1142 urika, 1146 yuuka, 1201 syouh, 1202 seihi, 1203 hanse, 1204 genza, 1205 shika, 1206 chozo, 1301 maewa,
1302 maeba, 1303 tanki, 1304 misyu, 1305 tatek, 1306 karib, 1307 karib, 1308 fuwat, 1309 misyu, 1310 kurin,
1320 kasid, 1401 tatem, 1402 kouch, 1403 kikai, 1404 senpa, 1405 syary, 1406 kougu, 1408 tochi, 1409 kense,
1416 genka, 1501 eigyo, 1502 syaku, 1506 denwa, 1601 syuss, 1602 tousi, 1604 hosho, 1605 sikik, 1606 chouk,
1607 chouk, 1608 chouk, 1620 kasid, 1701 sougy, 2101 shiha, 2102 kaika, 2103 tanki, 2104 mihar, 2105 mihar,
2106 maeuk, 2107 azuka, 2108 kariu, 2109 kariu, 2111 warib, 2112 mihar, 2113 mihar, 2114 mihar, 2115 syouy,
2116 kurin, 2202 chouk, 2206 chouk, 3101 shiho, 3111 shink, 3201 shiho, 3202 rieki, 3301 betto, 3302 tsumi,
3306 kurik, 3314 jikok, 3313 jikok, 3309 yuuka, 3310 kurin, 3311 tochi, 3315 sonot, 3501 shink, 4101 uriag,
4115 uriag, 5101 kisyu, 5201 shiir, 5215 shiir, 5301 kimat, 5401 kisyu, 5402 zairy, 5411 kimat, 5501 ching,
5502 syouy, 5503 zatsu, 5504 houte, 5505 fukur, 5508 taisy, 5601 gaich, 5602 denry, 5603 gasud, 5604 suido,
5605 unchi, 5606 genka, 5607 syuuz, 5608 sozei, 5609 chins, 5610 hoken, 5611 syoum, 5612 ryohi, 5613 koutu,
5614 tsuus, 5621 zappi, 5701 kisyu, 5801 kimat, 6101 hanba, 6102 ryohi, 6103 kouko, 6104 youki, 6105 hasso,
6108 hanba, 6200 yakui, 6201 yakui, 6202 kyury, 6203 syouy, 6204 genka, 6205 chida, 6206 syuuz, 6207 jimuy,
6208 tsuus, 6209 suido, 6210 sozei, 6211 kifuk, 6212 setta, 6213 hoken, 6214 bihin, 6215 fukur, 6216 houte,
6217 syary, 6218 zakky, 6219 ri-su, 6231 zappi, 7101 uketo, 7103 yuuka, 7104 uketo, 7106 zassy, 7201 sihar,
7203 yuuka, 7204 kashi, 7205 kurin, 7206 zasso, 8101 kotei, 8104 zenki, 8201 kotei, 8202 kotei, 8203 kashi,
8204 zenki, 8301 houji, 8302 houji, 9999 syoku""",
    "general": """1101 genki, 1102 touza, 1112 futsu, 1122 teiki, 1127 teiki, 1132 sonot, 1141 uketo,
1142 urika, 1146 yuuka, 1201 syouh, 1202 seihi, 1203 hanse, 1204 genza, 1205 shika, 1206 chozo, 1301 maewa,
1302 maeba, 1303 tanki, 1304 misyu, 1305 tatek, 1306 karib, 1307 karib, 1308 fuwat, 1309 misyu, 1310 maeba,
1401 tatem, 1402 kouch, 1403 kikai, 1404 senpa, 1405 syary, 1406 kougu, 1407 tatem, 1408 tochi, 1409 kense,
1416 genka, 1501 eigyo, 1502 syaku, 1506 denwa, 1601 syuss, 1602 toush, 1604 hosyo, 1605 shiki, 1606 chouk,
1607 chouk, 1608 jigyo, 2101 shiha, 2102 kaika, 2103 tanki, 2104 mihar, 2105 mihar, 2106 maeuk, 2107 azuka,
2108 kariu, 2109 kariu, 2111 warib, 2112 mihar, 2120 saike, 2121 kashi, 2202 chouk, 2205 jigyo, 3101 motoi,
4101 uriag, 4103 kajis, 4104 zassy, 4115 uriag, 5101 kisyu, 5201 shiir, 5215 shiir, 5301 kimat, 5401 kisyu,
5402 genza, 5411 kimat, 5501 ching, 5502 syouy, 5503 zakky, 5504 houte, 5505 fukur, 5508 taisy, 5601 gaich,
5602 denry, 5604 suido, 5606 genka, 5607 syuuz, 5621 zappi, 5701 kisyu, 5801 kimat, 6101 sozei, 6102 niduk,
6103 suido, 6104 ryohi, 6105 tsuus, 6106 kouko, 6107 setta, 6108 songa, 6109 syuuz, 6201 syoum, 6202 genka,
6203 fukur, 6204 kyuur, 6205 gaich, 6206 rishi, 6207 chida, 6208 kashi, 6231 zappi, 7105 kashi, 7202 senjy,
7204 kashi, 9999 syoku""",
    "realestate": """1101 genki, 1102 touza, 1112 futsu, 1122 teiki, 1127 teiki, 1132 sonot, 1141 uketo,
1142 misyu, 1143 misyu, 1146 yuuka, 1301 maewa, 1302 maeba, 1303 tanki, 1304 misyu, 1305 tatek, 1306 karib,
1307 karib, 1308 fuwat, 1309 misyu, 1310 maeba, 1401 tatem, 1402 kouch, 1403 kikai, 1404 senpa, 1405 syary,
1406 kougu, 1407 tatem, 1408 tochi, 1409 kense, 1416 genka, 1501 eigyo, 1502 syaku, 1503 kouky, 1506 denwa,
1601 syuss, 1602 toush, 1604 hosyo, 1605 shiki, 1606 chouk, 1607 chouk, 1608 jigyo, 2101 shiha, 2102 kaika,
2103 tanki, 2104 mihar, 2105 mihar, 2106 maeuk, 2107 azuka, 2108 kariu, 2109 kariu, 2111 warib, 2112 mihar,
2113 hosyo, 2120 saike, 2121 kashi, 2202 chouk, 2205 jigyo, 3101 motoi, 4101 chint, 4102 reiki, 4103 kenri,
4104 koush, 4115 uriag, 6101 sozei, 6102 niduk, 6103 suido, 6104 ryohi, 6105 tsuus, 6106 kouko, 6107 setta,
6108 songa, 6109 syuuz, 6201 syoum, 6202 genka, 6203 fukur, 6204 kyuur, 6205 gaich, 6206 karii, 6207 chida,
6208 kashi, 6231 sonot, 7202 senjy, 9999 syoku""",
}

EMPTY = {
    "corporation": """1103, 1104, 1105, 1113, 1114, 1115, 1116, 1123, 1124, 1125, 1128, 1129, 1130, 1143, 1145,
1147, 1311, 1407, 1410, 1411, 1412, 1503, 1504, 1505, 1603, 1702, 1703, 2110, 2117, 2118, 2119, 2120, 2121, 2201,
2203, 2204, 2205, 2207, 2301, 2302, 3401, 3402, 3203, 3303, 3304, 3305, 3312, 3316, 3317, 4102 to 4110,
5202 to 5210, 5403, 5404, 5405, 5506, 5507, 5615 to 5619, 6106, 6107, 6109, 6220 to 6225, 7102, 7105, 7202, 8102,
8103, 8105, 8205, 8303, 8304""",
    "general": """1103, 1104, 1105, 1113, 1114, 1115, 1116, 1123, 1124, 1125, 1128, 1129, 1130, 1143, 1145, 1147,
1311, 1320, 1410, 1411, 1412, 1503, 1504, 1505, 1603, 1620, 1701, 1702, 1703, 2110, 2113 to 2119, 2201, 2203, 2204,
2206, 2207, 2301, 2302, 3201, 3202, 3203, 3301 to 3305, 4102, 4105 to 4110, 5202 to 5210, 5403, 5404, 5405, 5506,
5507, 5603, 5605, 5608 to 5619, 6209 to 6226, 7101, 7102, 7103, 7104, 7106, 7201, 7203, 7205, 7206""",
    "realestate": """1103, 1104, 1105, 1113, 1114, 1115, 1116, 1123, 1124, 1125, 1128, 1129, 1130, 1145, 1147,
1201 to 1206, 1311, 1320, 1410, 1411, 1412, 1504, 1505, 1603, 1620, 1701, 1702, 1703, 2110, 2114 to 2119, 2201,
2203, 2204, 2206, 2207, 2301, 2302, 3201, 3202, 3203, 3301 to 3305, 4105 to 4110, 6209 to 6226""",
}


def codes(text):
    out = []
    for item in text.replace("\n", " ").split(","):
        item = item.strip()
        if " to " in item:
            first, last = item.split(" to ")
            out += ["%d" % c for c in range(int(first), int(last) + 1)]
        else:
            out.append(item)
    return out


def rates(code):
    """Bad rate, bad kind, good rate, good kind: assets, capital and income are bad at or below 95 %,
    liabilities and costs at or above 105 %."""
    if code == "9999":
        return ("0", 0, "0", 0)
    if code[0] in "134" or code[:2] in ("71", "81"):
        return ("0.95", 0, "1.05", 1)
    if code[0] in "256" or code[:2] in ("72", "82", "83"):
        return ("1.05", 1, "0.95", 0)
    raise ValueError("no rate rule for account " + code)


def accounts(kind):
    kana = {}
    for item in KANA[kind].replace("\n", " ").split(","):
        code, reading = item.split()
        kana[code] = reading
    for code in codes(EMPTY[kind]):
        if code in kana:
            raise ValueError("account %s given twice" % code)
        kana[code] = ""
    return sorted(kana.items())


def block(kind):
    lines = []
    for code, reading in accounts(kind):
        bad, bad_kind, good, good_kind = rates(code)
        lines.append("UPDATE KAMOKUMST SET KKANA='%s',Velmora_BadRate=%s,Velmora_BadKind=%d,Velmora_GoodRate=%s,"
                     "Velmora_GoodKind=%d WHERE KCODE='%s';" % (reading, bad, bad_kind, good, good_kind, code))
    return "\n".join(lines) + "\n"

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes organisation.json: a made-up company of a few hundred people for deskmemo-dirserver.
Deterministic, so the committed file is reproducible: python3 make_sample.py > organisation.json"""
import json
import random

rng = random.Random(20261213)
surnames = "김 이 박 최 정 강 조 윤 장 임 한 오 서 신 권 황 안 송 류 홍".split()
given = ("민준 서연 도윤 지우 하준 서윤 은우 지유 시우 하은 주원 수아 예준 지아 지호 윤서 준서 채원 "
         "현우 다은 건우 예린 우진 수빈 선우 지민 유준 소율 정우 예은 승현 민서 동현 지원 태민 유나").split()
positions = ["사원"] * 6 + ["주임"] * 3 + ["대리"] * 4 + ["과장"] * 3 + ["차장", "부장"]
company = "한빛상사"
tree = {
    "본사": ["경영지원본부", "영업본부", "기술연구소"],
    "경영지원본부": ["인사팀", "총무팀", "재무팀"],
    "영업본부": ["국내영업1팀", "국내영업2팀", "해외영업팀"],
    "기술연구소": ["개발1팀", "개발2팀", "품질관리팀"],
}
groups = [{"name": "본사", "parent": ""}]
for parent, children in tree.items():
    for child in children:
        groups.append({"name": child, "parent": parent})
teams = [g["name"] for g in groups if g["name"] not in tree]

users = []
ids = set()
n = 0
for team in teams:
    for _ in range(rng.randint(28, 40)):
        n += 1
        uid = "u%04d" % n
        ids.add(uid)
        name = rng.choice(surnames) + rng.choice(given)
        users.append({
            "id": uid, "password": "pw" + uid[1:], "name": name,
            "position": rng.choice(positions), "company": company, "department": team, "group": team,
            "address": "10.20.%d.%d" % (teams.index(team) + 1, 10 + len(users) % 200),
            "email": uid + "@hanbit.example", "chat": uid,
            "absent": 0, "absenceMessage": "", "absenceType": 0, "lastAccess": "",
        })
heads = {"본사": "대표이사", "경영지원본부": "본부장", "영업본부": "본부장", "기술연구소": "소장"}
for group, position in heads.items():
    n += 1
    uid = "u%04d" % n
    users.append({
        "id": uid, "password": "pw" + uid[1:], "name": rng.choice(surnames) + rng.choice(given),
        "position": position, "company": company, "department": group, "group": group,
        "address": "10.20.0.%d" % (n % 250), "email": uid + "@hanbit.example", "chat": uid,
        "absent": 0, "absenceMessage": "", "absenceType": 0, "lastAccess": "",
    })
users.append({"id": "admin", "password": "admin", "name": "관리자", "position": "", "company": company,
              "department": "총무팀", "group": "총무팀", "address": "", "email": "admin@hanbit.example",
              "chat": "admin", "absent": 0, "absenceMessage": "", "absenceType": 0, "lastAccess": ""})

communities = [{"name": team, "members": [u["id"] for u in users if u["group"] == team]} for team in teams]
managers = [u["id"] for u in users if u["position"] in ("과장", "차장", "부장", "본부장", "소장", "대표이사")]
communities.append({"name": "팀장 이상 간부", "members": managers})
communities.append({"name": "동호회 산악회", "members": rng.sample([u["id"] for u in users], 25)})

print(json.dumps({"groups": groups, "users": users, "communities": communities}, ensure_ascii=False, indent=1))

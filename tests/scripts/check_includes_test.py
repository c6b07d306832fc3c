#!/usr/bin/env python3
"""scripts/check-includes on small trees: a tree that keeps every rule passes,
and each kind of forbidden include fails with its file:line and reason."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"

# A tree that keeps the rules, including the managers' known upward includes.
CLEAN = {
    "app/Managers/GuiManager.cpp": '#include "app/Panels/P.h"\n',
    "app/Records/R.h": '#include "app/Bases/B.h"\n#include "app/Utilities/U.h"\n#include "firebase/F.h"\n#include <string>\n',
    "app/Startup/S.cpp": '#include "app/Layout/L.h"\n#include "app/Managers/M.h"\n',
    "app/Items/I.cpp": '#include "app/Panels/P.h"\n#include "app/Layout/L.h"\n#include "app/Stores/S.h"\n',
    "render/W.cpp": '#include <SDL2/SDL.h>\n#include "engine/E.h"\n',
    "backend/S.cpp": '#include <boost/asio.hpp>\n#include <sqlite3.h>\n#include "backend/X.h"\n',
    "platform/H.cpp": '#include <curl/curl.h>\n#include "engine/E.h"\n',
    "cmd/main.cpp": '#include "app/Startup/S.h"\n#include "backend/B.h"\n#include "render/R.h"\n',
}

# (file, include, what the report says); the include goes on line 2.
FORBIDDEN = [
    ("app/Records/R2.cpp", '#include "app/Managers/M.h"', "app/Records is below app/Managers"),
    ("app/Utilities/U2.h", '#include "app/Records/R.h"', "app/Utilities is below app/Records"),
    ("app/Stores/S2.h", '#include "app/Items/I.h"', "app/Stores is below app/Items"),
    ("app/Managers/M2.cpp", '#include "app/Layout/L.h"', "app/Managers is below app/Layout"),
    ("app/Panels/P2.cpp", '#include "app/Startup/S.h"', "app/Panels is below app/Startup"),
    ("app/Nowhere/Q.h", '#include "app/Bases/B.h"', "has no level"),
    ("render/X.cpp", '#include "app/Panels/P.h"', "render/ may not include app/"),
    ("backend/Y.cpp", '#include "engine/E.h"', "backend/ may not include engine/"),
    ("platform/Z.h", '#include "firebase/F.h"', "platform/ may not include firebase/"),
    ("firebase/F2.h", '#include "app/A.h"', "firebase/ may not include app/"),
    ("engine/E2.h", '#include "platform/P.h"', "engine/ may not include platform/"),
    ("app/Bases/C.h", "#include <curl/curl.h>", "app/ may not include the headers of curl"),
    ("app/Panels/D.cpp", "#include <sqlite3.h>", "app/ may not include the headers of sqlite3.h"),
    ("app/Items/G.cpp", "#include <SDL2/SDL.h>", "app/ may not include the headers of SDL2"),
    ("engine/E3.h", "#include <SDL2/SDL.h>", "engine/ may not include the headers of SDL2"),
    ("render/V.cpp", "#include <boost/asio.hpp>", "render/ may not include the headers of boost"),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), "--root", str(root)], capture_output=True, text=True)
        return done.returncode, done.stderr.splitlines()


class CheckIncludes(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, lines = run_check(CLEAN)
        self.assertEqual((code, lines), (0, []))

    def test_each_forbidden_include_is_reported_with_its_place_and_reason(self):
        for name, include, reason in FORBIDDEN:
            with self.subTest(file=name):
                code, lines = run_check({**CLEAN, name: "// first line\n" + include + "\n"})
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 2, lines)  # the problem and the count
                self.assertTrue(lines[0].startswith(f"{name}:2: {include}"), lines[0])
                self.assertIn(reason, lines[0])

    def test_a_known_upward_include_that_is_gone_must_leave_the_list(self):
        files = dict(CLEAN)
        files["app/Managers/GuiManager.cpp"] = '#include "app/Managers/GuiManager.h"\n'
        code, lines = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("app/Managers/GuiManager.cpp: no longer includes app/Panels", lines[0])

    def test_the_same_upward_include_elsewhere_is_not_excused(self):
        code, lines = run_check({**CLEAN, "app/Managers/MainManager.cpp": '#include "app/Panels/P.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("app/Managers/MainManager.cpp:1:", lines[0])


if __name__ == "__main__":
    unittest.main()

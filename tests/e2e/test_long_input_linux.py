"""Long words typed at the prompt: the effect shortcuts take words of any length without
overflowing the stack, and the program goes on to the next command."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402

LONG = 200_000  # far beyond what a matcher that recurses once per character survives


class LongEffectWords(unittest.TestCase):
    def setUp(self):
        self.box = ondixtest.Sandbox()
        self.addCleanup(self.box.cleanup)
        self.box.write_user("", portable=True)

    def sfx(self, word):
        """Runs `sfx word` and then `print done` at the prompt (the word is longer than one
        program argument may be)."""
        return self.box.run(stdin=f"sfx {word}\nprint done\n")

    def test_long_words_expand_or_fail_cleanly(self):
        cases = [
            # word, a piece of the expansion's first line
            ("h" + "1" * LONG, "highpass 111"),
            ("comp" + "2" * LONG + "s", "compand .01,.01,.01,.01 -222"),
            ("sil0" + "5" * LONG, "silence 1 0 .055"),
            ("nv" + "3" * LONG, "compand .0001,.05 6:-333"),
            ("nr1,1," + "x" * LONG, "Invalid value"),  # the factor is not a number
            ("x" + "dtmf" + "/" * LONG, "x"),  # no keys: the occurrence becomes nothing
            ("eqs" + "7" * LONG, "Invalid value"),  # a base beyond any double
            ("dtmf" + "1" * 2000, "synth 0.24000000000000002 sine 697 sine 1209"),
            ("y" * LONG, "yyy"),  # no shortcut at all
        ]
        for word, expected in cases:
            with self.subTest(word=word[:12] + "..."):
                r = self.sfx(word)
                self.assertIn(expected, r.stdout)
                self.assertIn("> done\n", r.stdout[-300:])
                self.assertEqual(r.status, 0, r.stderr[-2000:])


if __name__ == "__main__":
    unittest.main()

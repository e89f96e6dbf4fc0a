"""The console layer seen from outside: UTF-8 text in and out (arguments, standard input,
output), no terminal control sequences when the output is no terminal, and the per-user
folder taken from APPDATA (also for the Windows program under Wine)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402

# Words without blanks: the one-command line quotes a word that holds one.
WORDS = [["Grüße"], ["Línea", "1", "–", "麦克风"], ["🎧", "headset"], ["naïve", "€5"]]


class ConsoleText(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = ondixtest.Sandbox()
        cls.box.write_user("", portable=True)

    @classmethod
    def tearDownClass(cls):
        cls.box.cleanup()

    def test_non_ascii_arguments_reach_the_command_and_the_output_unchanged(self):
        for words in WORDS:
            with self.subTest(words=words):
                status, out, err = self.box.run(["print", *words])
                self.assertEqual((status, out, err), (0, " ".join(words) + "\n", ""))

    def test_non_ascii_lines_from_standard_input_come_back_unchanged(self):
        script = "".join(f"print {t}\n" for t in ["Grüße", "Línea 1 – 麦克风", "🎧 headset"])
        status, out, err = self.box.run(stdin=script)
        self.assertEqual(status, 0, err)
        for text in ["Grüße", "Línea 1 – 麦克风", "🎧 headset"]:
            self.assertIn(text + "\n", out)

    def test_piped_output_holds_no_terminal_control_sequences(self):
        # The interactive start sets the title, which only a terminal gets.
        status, out, err = self.box.run(stdin="print x\n")
        self.assertEqual(status, 0, err)
        self.assertNotIn("\x1b", out + err)
        self.assertIn("Ondix> ", out)
        if ondixtest.TARGET == "posix":
            status, out, err = self.box.run(["clear"])
            self.assertNotIn("\x1b", out)


class PerUserFolder(unittest.TestCase):
    def test_appdata_folder_receives_the_user_file(self):
        with ondixtest.Sandbox() as box:
            status, out, err = box.run(["print", "hello"])
            self.assertEqual((status, out), (0, "hello\n"), err)
            self.assertTrue(os.path.isfile(box.per_user_file), err)
            self.assertFalse(os.path.exists(box.portable_user_file))


if __name__ == "__main__":
    unittest.main()

"""Writing the user file natively changes the file rather than replacing it: a symbolic
link is written through to the file it names and stays a link, and the file keeps its
mode and owner."""
import os
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_userfile import UserFileTestCase, aliases_in  # noqa: E402


class FileKeptWhenWritten(UserFileTestCase):
    def test_symbolic_link_is_written_through_and_stays(self):
        real = os.path.join(self.box.root, "dotfiles", "ondix.ini")
        self.box.write(real, "[Aliases]\nkeep = print kept\n")
        os.remove(self.user_file)
        os.symlink(os.path.join("..", "..", "dotfiles", "ondix.ini"), self.user_file)
        r = self.run_ondix("alias", "mine", "print", "mine")
        self.assertEqual((r.stdout, r.stderr), ("mine aliased to print mine\n", ""))
        self.assertTrue(os.path.islink(self.user_file))
        self.assertEqual(aliases_in(self.box.read(real)),
                         {"keep": "print kept", "mine": "print mine"})
        self.assertEqual(os.listdir(self.box.per_user_folder), ["ondix.ini"])
        self.assertEqual(self.run_ondix("mine").stdout, "mine\n")

    def test_permissions_and_owner_are_kept(self):
        for mode in (0o600, 0o640, 0o664):
            with self.subTest(mode=oct(mode)):
                os.chmod(self.user_file, mode)
                name = "m%o" % mode
                r = self.run_ondix("alias", name, "print", name)
                self.assertEqual(r.stdout, name + " aliased to print " + name + "\n")
                self.assertEqual(stat.S_IMODE(os.stat(self.user_file).st_mode), mode)
                self.assertIn(name, aliases_in(self.user_text()))
        if os.geteuid() != 0:
            self.skipTest("giving the file to another user needs root (CI runs as root)")
        os.chown(self.user_file, 65534, 65534)
        r = self.run_ondix("alias", "owned", "print", "owned")
        self.assertEqual(r.stdout, "owned aliased to print owned\n")
        st = os.stat(self.user_file)
        self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)), (65534, 65534, 0o664))


if __name__ == "__main__":
    unittest.main()

"""The interface language as the README sets it: every example of its
"### Languages" section, over what a desktop already has in its environment,
starts the program in the catalogue the example names, and the variables
count in the order the section states. Without a controller the program first
shows its box titled "Message", in the catalogue's words.

The examples are read from the README itself, so the two cannot drift apart.
scripts/run.sh hands its environment to the program unchanged, so every
example starts the program alone."""

import itertools
import os
import re
import shlex

import zentapad_e2e as e2e

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")

# The no-controller box's title in each catalogue (resources/translations).
TITLES = {"English": "Message", "Simplified Chinese": "消息", "Traditional Chinese": "訊息"}

# The locale variables a desktop may have set already: none, and the
# LANGUAGE that many set, which outranks the locale.
DESKTOPS = [{}, {"LANGUAGE": "en_US:en", "LANG": "en_US.UTF-8"}]

# The order the README states: variables -> the catalogue they give.
ORDER = [
    ({"LANGUAGE": "zh_TW", "LC_ALL": "zh_CN.UTF-8"}, "Traditional Chinese"),  # over any locale
    ({"LC_ALL": "zh_TW.UTF-8", "LC_MESSAGES": "zh_CN.UTF-8"}, "Traditional Chinese"),
    ({"LC_MESSAGES": "zh_TW.UTF-8", "LANG": "zh_CN.UTF-8"}, "Traditional Chinese"),
    ({"LANGUAGE": "zh_CN", "LANG": "C"}, "English"),  # LANGUAGE has no say over C,
    ({"LANGUAGE": "zh_CN", "LC_ALL": "POSIX"}, "English"),  # nor over POSIX,
    ({"LANGUAGE": "zh_CN"}, "English"),  # nor without a locale
]


def readme_examples():
    """(variables, command, language) for each line of the section's sh
    block; a line whose comment names no language ("likewise") has the
    language of the line above."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^### Languages\n(.*?)^##", text, re.M | re.S).group(1)
    block = re.search(r"^```sh\n(.*?)^```", section, re.M | re.S).group(1)
    examples = []
    for line in block.splitlines():
        command, _, comment = line.partition("#")
        words = shlex.split(command)
        assignments = list(itertools.takewhile(lambda w: re.match(r"[A-Z_]+=", w), words))
        named = [language for language in TITLES if language in comment]
        assert len(named) <= 1 and (named or examples), line
        examples.append((dict(a.split("=", 1) for a in assignments), words[len(assignments)],
                         named[0] if named else examples[-1][2]))
    assert {e[1] for e in examples} == {"scripts/run.sh", "build/release/dialog/Zentapad"}, block
    assert {e[2] for e in examples} == set(TITLES), block
    return examples


def language_seen(s, variables):
    """The catalogue of the no-controller box's title when the program starts
    with exactly these locale variables."""
    app = s.start_app(env=variables)
    title = app.window("^(%s)$" % "|".join(TITLES.values())).name()
    app.proc.terminate()
    app.wait_exit()
    return next(language for language, t in TITLES.items() if t == title)


def shell(variables):
    return " ".join("%s=%s" % item for item in variables.items()) or "(none)"


def check(rows):
    """Starts the program for every (variables, language) row; fails with all
    the rows that gave another language."""
    for name in LOCALE_VARIABLES:
        os.environ.pop(name, None)
    with e2e.Session() as s:
        wrong = ["%s: %s, not %s" % (shell(variables), seen, language)
                 for variables, language in rows
                 if (seen := language_seen(s, variables)) != language]
    assert not wrong, "\n".join(wrong)


def test_every_readme_example_gives_its_language_over_any_desktop():
    check([({**desktop, **variables}, language)
           for variables, _, language in readme_examples() for desktop in DESKTOPS])


def test_the_variables_count_in_the_readmes_order():
    check(ORDER)


if __name__ == "__main__":
    e2e.main([test_every_readme_example_gives_its_language_over_any_desktop,
              test_the_variables_count_in_the_readmes_order])

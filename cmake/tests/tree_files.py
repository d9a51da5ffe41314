"""Small source trees for the build scripts' own tests."""
import os


def write(root, files):
    """Writes each {relative path: text} under root, making its folders."""
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

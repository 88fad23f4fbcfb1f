"""Builds the extension module effsuite._core against the installed core library.

The suite's core is found through pkg-config's effsuite.pc: installed by the Debian package
effsuite-dev, or by `cmake --install BUILD --prefix PREFIX` (then set
PKG_CONFIG_PATH=PREFIX/share/pkgconfig). EFFSUITE_PC_PATH names another folder holding it.
"""

import os
import shlex
import subprocess

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup


def pkg_config(*args):
    env = dict(os.environ)
    if env.get("EFFSUITE_PC_PATH"):
        env["PKG_CONFIG_PATH"] = os.pathsep.join(
            p for p in (env["EFFSUITE_PC_PATH"], env.get("PKG_CONFIG_PATH", "")) if p)
    try:
        found = subprocess.run(["pkg-config", *args, "effsuite"], check=True, env=env,
                               capture_output=True, text=True)
    except FileNotFoundError:
        raise SystemExit("effsuite: pkg-config is missing (apt-get install pkgconf)")
    except subprocess.CalledProcessError as error:
        raise SystemExit(
            "effsuite: the suite's core library was not found (pkg-config effsuite: "
            f"{error.stderr.strip()}). Install the Debian packages effsuite and effsuite-dev, or "
            "install a build with `cmake --install build --prefix PREFIX` and set "
            "PKG_CONFIG_PATH=PREFIX/share/pkgconfig.")
    return found.stdout.strip()


version = pkg_config("--modversion")
extension = Pybind11Extension(
    "effsuite._core",
    ["src/core.cpp", "src/run_effscope.cpp", "src/run_prodshift.cpp"],
    include_dirs=["."],
    cxx_std=20,
    define_macros=[("EFF_VERSION", f'"{version}"')],
    extra_compile_args=[a for a in shlex.split(pkg_config("--cflags")) if not a.startswith("-std=")],
    extra_link_args=shlex.split(pkg_config("--libs")),
)

setup(ext_modules=[extension], cmdclass={"build_ext": build_ext})

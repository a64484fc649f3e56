"""The generated documents every benchmark reads, shared by the benchmark scripts.

bench_documents(build, targets) builds the named targets and the generator
(`make_bench_pdfs.cpp`) and writes its documents into `build/bench-data/`
again whenever the generator is newer than them (the same bytes every run).
"""

import subprocess
from pathlib import Path


def bench_documents(build: Path, targets=("quorvane-cmd",)) -> Path:
    """Builds targets and make_bench_pdfs; answers the folder of the generated documents."""
    subprocess.run(["cmake", "--build", str(build), "--target", *targets, "make_bench_pdfs"],
                   check=True, stdout=subprocess.DEVNULL)
    generator = build / "bench" / "make_bench_pdfs"
    data = build / "bench-data"
    stamp = data / ".generator"
    if not stamp.exists() or stamp.stat().st_mtime < generator.stat().st_mtime:
        subprocess.run([str(generator), str(data)], check=True)
        stamp.touch()
    return data

#!/usr/bin/python3
"""pack.py SHELL JS WASM DATA_FOLDER OUT: the browser edition as one HTML file.

The page (SHELL, whose {{{ SCRIPT }}} takes the rest), the program's
JavaScript, its WebAssembly and the data files under DATA_FOLDER (as
/game/dat/...), the last two gzip-compressed and in base64, unpacked by the
browser's own DecompressionStream before the program starts. One file opens
from the disk as well as from a server, and compressed it stays small."""
import base64
import gzip
import json
import os
import sys


def packed(data):
    return base64.b64encode(gzip.compress(data, 9, mtime=0)).decode("ascii")


def main():
    shell, js, wasm, data, out = sys.argv[1:6]
    files = {}
    for root, _dirs, names in os.walk(data):
        for name in sorted(names):
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files["/game/dat/" + os.path.relpath(path, data)] = packed(f.read())
    with open(wasm, "rb") as f:
        code = packed(f.read())
    with open(js, encoding="utf-8") as f:
        program = f.read().replace("</script", "<\\/script")
    loader = f"""<script>
'use strict';
// The program's code and data files, compressed; unpacked before it starts.
const qvPacked = {{wasm: '{code}', files: {json.dumps(files, sort_keys=True)}}};
async function qvUnpack(text) {{
  const bytes = Uint8Array.from(atob(text), c => c.charCodeAt(0));
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}}
Module.instantiateWasm = (imports, done) => {{
  qvUnpack(qvPacked.wasm).then(bytes => WebAssembly.instantiate(bytes, imports))
      .then(r => done(r.instance, r.module));
  return {{}};
}};
Module.preRun = [() => {{
  Module.addRunDependency('qv-data');
  Promise.all(Object.entries(qvPacked.files).map(async ([path, text]) => {{
    const bytes = await qvUnpack(text);
    Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    Module.FS.writeFile(path, bytes);
  }})).then(() => Module.removeRunDependency('qv-data'));
}}];
</script>
<script>
{program}
</script>"""
    with open(shell, encoding="utf-8") as f:
        page = f.read()
    if "{{{ SCRIPT }}}" not in page:
        sys.exit("pack.py: the page has no {{{ SCRIPT }}}")
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(page.replace("{{{ SCRIPT }}}", loader))
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()

// The text of each page of a PDF as pdf.js (the reader of Firefox and of many
// web pages) extracts it, pages apart by a form feed as pdftotext writes them,
// then a last part holding the document's title.
//   node pdfjs_text.js PDF [PDFJS_BUILD_DIR]
'use strict';
const fs = require('fs');
const path = require('path');
const build = process.argv[3] || '/usr/share/javascript/pdf/build';
const pdfjs = require(path.join(build, 'pdf.js'));
pdfjs.GlobalWorkerOptions.workerSrc = path.join(build, 'pdf.worker.js');

(async () => {
  const data = new Uint8Array(fs.readFileSync(process.argv[2]));
  const doc = await pdfjs.getDocument({data, disableFontFace: true, isEvalSupported: false}).promise;
  const parts = [];
  for (let p = 1; p <= doc.numPages; ++p) {
    const content = await (await doc.getPage(p)).getTextContent();
    parts.push(content.items.map(item => item.str + (item.hasEOL ? '\n' : '')).join(''));
  }
  const meta = await doc.getMetadata();
  parts.push((meta.info && meta.info.Title) || '');
  process.stdout.write(parts.join('\f'));
})().catch(e => {
  process.stderr.write(String(e && e.stack || e) + '\n');
  process.exit(1);
});

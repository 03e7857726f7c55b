// Makes the README's pictures of the receipt preview beside receiptline's own SVG of the same
// document, from the acceptance test's documents (script_documents.mjs):
//   node readme_pictures.mjs            writes docs/receipt-preview-japanese.png and -star.png
// Not a test: run it again when the preview's drawing changes, and look at the pictures.
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { acceptanceCases } from "./script_documents.mjs";
import { renderReceipt } from "../../clients/js/preview/index.js";

const pictures = [
  ["escpos-japanese", "receipt-preview-japanese.png", "ESC/POS, Shift_JIS"],
  ["starsbcs-latin", "receipt-preview-star.png", "StarPRNT"],
];
const docs = fileURLToPath(new URL("../../docs", import.meta.url));

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width: 1240, height: 400 } });
  for (const [name, file, language] of pictures) {
    const receipt = acceptanceCases().find((c) => c.name === name);
    const ours = renderReceipt(receipt.bytes, receipt.options);
    // receiptline's SVG imports a web font; nothing is fetched here, so that rule goes.
    const theirs = receipt.svg.replace(/<style[\s\S]*?<\/style>/, "");
    const paper = (caption, svg) => `<figure style="margin:0">
      <figcaption style="font:13px sans-serif;color:#555;margin:0 0 6px">${caption}</figcaption>
      <div style="background:#fff;padding:12px 0">${svg}</div></figure>`;
    await page.setContent(`<body style="margin:0;padding:16px;display:inline-flex;gap:16px;align-items:flex-start;background:#e8e8e8">
      ${paper(`renderReceipt: the bytes of receiptline's ${receipt.options.printerModel} command set (${language})`, ours)}
      ${paper("receiptline's own SVG of the document", theirs)}</body>`);
    await page.locator("body").screenshot({ path: join(docs, file) });
  }
} finally {
  await browser.close();
}

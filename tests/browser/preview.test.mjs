// The receipt preview against software that is not ours, rasterised by Debian's chromium: the
// words of receiptline's documents on the same lines as in receiptline's own SVG, barcodes and QR
// codes that zbarimg reads back, and pictures that keep every pixel. Each receipt is left as a
// picture, the preview beside receiptline's SVG, in $SCREENSHOT_DIR/preview/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { renderReceipt } from "../../clients/js/preview/index.js";
import {
  encoderPicture, encoderReceipts, receiptlineDocuments, receiptlineEscPos, receiptlineSvg, testPicture,
} from "./sample_receipts.mjs";

const pictures = join(process.env.SCREENSHOT_DIR ?? "../../build/screenshots", "preview");
mkdirSync(pictures, { recursive: true });
let browser;
let page;

before(async () => {
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
});
after(() => browser?.close());

function preview(bytes) {
  const warnings = [];
  const svg = renderReceipt(bytes, { onWarning: (message, offset) => warnings.push(`${offset}: ${message}`) });
  return { svg, warnings };
}

// Shows SVGs side by side on white, each with a quiet margin as paper has.
async function show(...svgs) {
  await page.setContent(`<body style="margin:0;display:flex;gap:24px;align-items:flex-start;background:#fff">
    ${svgs.map((svg) => `<div style="padding:24px">${svg}</div>`).join("")}</body>`);
}

// The words on each line as chromium lays the SVG out: <text> elements whose boxes overlap
// vertically are one line; its words are read left to right. Rules and table borders are not
// words: receiptline's ESC/POS prints them as box-drawing characters, its SVG draws them as lines.
function linesOf(index) {
  return page.evaluate((index) => {
    const texts = [...document.querySelectorAll("body > div")[index].querySelectorAll("text")]
      .map((t) => ({ box: t.getBoundingClientRect(), words: t.textContent.replace(/[\u00a0\u2500-\u257f]/g, " ") }))
      .filter((t) => t.words.trim() !== "")
      .sort((a, b) => a.box.top - b.box.top);
    const lines = [];
    for (const t of texts) {
      const middle = (t.box.top + t.box.bottom) / 2;
      const line = lines.find((l) => middle > l.top && middle < l.bottom);
      if (line) line.texts.push(t);
      else lines.push({ top: t.box.top, bottom: t.box.bottom, texts: [t] });
    }
    return lines.map((l) => l.texts.sort((a, b) => a.box.left - b.box.left).map((t) => t.words).join(" ")
      .split(/\s+/).filter(Boolean).join(" "));
  }, index);
}

async function scanned(name, index = 0) {
  const file = join(pictures, `${name}.png`);
  await page.locator("body > div").nth(index).screenshot({ path: file });
  try {
    // UPC-A and UPC-E are named as such, not as the EAN-13 they expand to.
    return execFileSync("zbarimg", ["-q", "-Supca.enable", "-Supce.enable", file],
                        { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim().split("\n").sort();
  } catch (failure) {
    if (failure.status === 4) return []; // zbarimg found no symbol
    throw failure;
  }
}

test("receiptline's documents: the same words on the same lines as receiptline's own SVG", async () => {
  for (const document of receiptlineDocuments) {
    const { svg, warnings } = preview(receiptlineEscPos(document));
    // receiptline's SVG imports a web font; nothing is fetched here, so that rule goes.
    await show(svg, receiptlineSvg(document).replace(/<style[\s\S]*?<\/style>/, ""));
    await page.screenshot({ path: join(pictures, `receiptline-${document.name}.png`), fullPage: true });
    const [ours, theirs] = [await linesOf(0), await linesOf(1)];
    assert.ok(theirs.length >= 5, `${document.name}: ${JSON.stringify(theirs)}`);
    assert.deepEqual(ours, theirs, document.name);
    assert.deepEqual(warnings, [], document.name);
  }
});

test("zbarimg reads the preview's barcodes and QR codes, from receiptline and from the encoder", async () => {
  const receipts = [
    ...receiptlineDocuments.filter((d) => d.scanned).map((d) => ({ ...d, bytes: receiptlineEscPos(d) })),
    ...encoderReceipts().filter((r) => r.scanned.length > 0),
  ];
  for (const { name, bytes, scanned: expected } of receipts) {
    const { svg, warnings } = preview(bytes);
    await show(svg);
    assert.deepEqual(await scanned(`scanned-${name}`), [...expected].sort(), name);
    assert.deepEqual(warnings, [], name);
  }
});

test("a picture keeps every pixel, and text in Greek and Cyrillic code pages reads as written", async () => {
  const picture = testPicture();
  // GS v 0 raster images, and ESC * column images in strips of 24 dots.
  for (const imageMode of ["raster", "column"]) {
    const { svg, warnings } = preview(encoderPicture(picture, imageMode));
    assert.deepEqual(warnings, [], imageMode);
    await show(svg);
    assert.deepEqual(await darkDots(picture.image.width, picture.image.height), picture.rows, imageMode);
  }

  const foreign = encoderReceipts().find((r) => r.lines);
  await show(preview(foreign.bytes).svg);
  await page.screenshot({ path: join(pictures, `${foreign.name}.png`), fullPage: true });
  assert.deepEqual(await linesOf(0), foreign.lines);
});

// The dots of the SVG's top left corner, dark or not, drawn by chromium at one pixel per dot.
function darkDots(width, height) {
  return page.evaluate(async ([width, height]) => {
    const svg = document.querySelector("svg");
    const image = new Image();
    image.src = "data:image/svg+xml;base64," + btoa(unescape(encodeURIComponent(svg.outerHTML)));
    await image.decode();
    const canvas = Object.assign(document.createElement("canvas"), { width, height });
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, width, height);
    return Array.from({ length: height }, (_, y) => Array.from({ length: width }, (_, x) => data[(y * width + x) * 4] < 128));
  }, [width, height]);
}

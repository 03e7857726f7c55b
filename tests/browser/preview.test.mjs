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
  encoderPicture, encoderReceipts, escPosCommandSets, printsCodes, receiptlineDocuments, receiptlineEscPos,
  receiptlineSvg, scriptDocuments, testPicture,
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

function preview(bytes, options = {}) {
  const warnings = [];
  const svg = renderReceipt(bytes, { ...options, onWarning: (message, offset) => warnings.push(`${offset}: ${message}`) });
  return { svg, warnings };
}

// The data of a receipt's barcodes, which they print as readable text.
const barcodeTexts = (document) => document.scanned.filter((s) => !s.startsWith("QR-Code:")).map((s) => s.replace(/^[^:]*:/, ""));

// receiptline's SVG imports a web font; nothing is fetched here, so that rule goes.
const theirSvg = (document) => receiptlineSvg(document).replace(/<style[\s\S]*?<\/style>/, "");

// Shows SVGs side by side on white, each with a quiet margin as paper has.
async function show(...svgs) {
  await page.setContent(`<body style="margin:0;display:flex;gap:24px;align-items:flex-start;background:#fff">
    ${svgs.map((svg) => `<div style="padding:24px">${svg}</div>`).join("")}</body>`);
}

// The words on each line as chromium lays the SVG out: <text> elements whose boxes overlap
// vertically are one line; its characters are read left to right where chromium put them, so
// that text printed over spaces (a second colour) reads in its place. Characters of different
// elements that do not touch are apart. Rules and table borders are not words: receiptline's
// ESC/POS prints them as box-drawing characters, its SVG draws them as lines.
function linesOf(index) {
  return page.evaluate((index) => {
    const texts = [...document.querySelectorAll("body > div")[index].querySelectorAll("text")]
      .filter((t) => t.textContent.replace(/[\u00a0\u2500-\u257f]/g, " ").trim() !== "")
      .map((t) => ({ element: t, box: t.getBoundingClientRect() }))
      .sort((a, b) => a.box.top - b.box.top);
    const lines = [];
    for (const t of texts) {
      const middle = (t.box.top + t.box.bottom) / 2;
      const line = lines.find((l) => middle > l.top && middle < l.bottom);
      if (line) line.texts.push(t);
      else lines.push({ top: t.box.top, bottom: t.box.bottom, texts: [t] });
    }
    return lines.map((line) => {
      const characters = [];
      for (const { element } of line.texts) {
        const matrix = element.getScreenCTM();
        const x = (point) => matrix.a * point.x + matrix.c * point.y + matrix.e;
        const text = element.textContent;
        for (let i = 0; i < element.getNumberOfChars(); i++) {
          const [start, end] = [x(element.getStartPositionOfChar(i)), x(element.getEndPositionOfChar(i))];
          characters.push({ character: text[i], left: Math.min(start, end), right: Math.max(start, end), element });
        }
      }
      // A space prints nothing: where another element's character lies over it, it is not there.
      const printed = characters.filter((c) => c.character.trim() !== "" || !characters.some((other) =>
        other.element !== c.element && other.character.trim() !== "" && other.left < c.right - 1 && other.right > c.left + 1));
      printed.sort((a, b) => a.left - b.left);
      return printed.map((c, i, characters) => {
        const previous = characters[i - 1];
        const apart = previous && previous.element !== c.element && c.left - previous.right > 1;
        return (apart ? " " : "") + c.character.replace(/[\u00a0\u2500-\u257f]/, " ");
      }).join("").split(/\s+/).filter(Boolean).join(" ");
    });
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
    await show(svg, theirSvg(document));
    await page.screenshot({ path: join(pictures, `receiptline-${document.name}.png`), fullPage: true });
    const [ours, theirs] = [await linesOf(0), await linesOf(1)];
    assert.ok(theirs.length >= 5, `${document.name}: ${JSON.stringify(theirs)}`);
    assert.deepEqual(ours, theirs, document.name);
    assert.deepEqual(warnings, [], document.name);
  }
});

// The preview's lines against receiptline's SVG of the same document, but for what receiptline's
// command set does not print as its SVG draws it.
function assertSameLines(ours, theirs, document, commandSet, name) {
  // The dot-impact set prints no barcodes, so none of their readable text.
  if (!printsCodes(commandSet)) theirs = theirs.filter((line) => !barcodeTexts(document).some((data) => line.includes(data)));
  if (commandSet === "impact" && ["shiftjis", "gb18030", "big5", "ksc5601"].includes(document.encoding)) {
    // receiptline's dot-impact rule is the byte 95 over and over, sent without leaving
    // double-byte mode as its other sets do (FS C 0, FS .): the printer reads it as pairs,
    // 封 in Shift_JIS, 晻 in GB18030, nothing printable in Big5 and KS C 5601.
    const rule = /^(.)\1{11,}$/u;
    if (document.encoding !== "big5" && document.encoding !== "ksc5601") assert.ok(ours.some((line) => rule.test(line)), name);
    ours = ours.filter((line) => !rule.test(line));
  }
  assert.deepEqual(ours, theirs, name);
}

test("every script through every ESC/POS command set: receiptline's words on its lines, and codes that scan", async () => {
  for (const document of scriptDocuments) {
    for (const commandSet of escPosCommandSets) {
      const name = `${document.name} in ${commandSet}`;
      const { svg, warnings } = preview(receiptlineEscPos(document, commandSet), { printerModel: commandSet, ...document.preview });
      await show(svg, theirSvg(document));
      if (commandSet === "escpos") await page.screenshot({ path: join(pictures, `script-${document.name}.png`), fullPage: true });
      const [ours, theirs] = [await linesOf(0), await linesOf(1)];
      assert.ok(theirs.length >= 5, `${name}: ${JSON.stringify(theirs)}`);
      assertSameLines(ours, theirs, document, commandSet, name);
      assert.deepEqual(warnings, [], name);
      const expected = printsCodes(commandSet) ? document.scanned : [];
      assert.deepEqual(await scanned(`script-${document.name}-${commandSet}`), [...expected].sort(), name);
    }
  }
});

test("upside-down receipts come out turned line by line, and read turned back as the upright ones", async () => {
  const characters = (line) => [...line.replace(/ /g, "")].sort().join("");
  for (const document of scriptDocuments.filter((d) => ["japanese", "thai", "latin"].includes(d.name))) {
    for (const commandSet of ["escpos", "sii", "fit", "impact", "generic"]) {
      const name = `${document.name} upside down in ${commandSet}`;
      const bytes = receiptlineEscPos(document, commandSet, { upsideDown: true });
      const options = { printerModel: commandSet, ...document.preview };
      const asPrinted = preview(bytes, options);
      const turnedBack = preview(bytes, { ...options, turned: true });
      await show(asPrinted.svg, turnedBack.svg, theirSvg(document));
      if (commandSet === "escpos") await page.screenshot({ path: join(pictures, `upside-down-${document.name}.png`), fullPage: true });
      const [printed, turned, theirs] = [await linesOf(0), await linesOf(1), await linesOf(2)];
      assertSameLines(turned, theirs, document, commandSet, name);
      // As printed: the last line first, each line's characters turned round with it.
      assert.deepEqual(printed.map(characters), [...turned].reverse().map(characters), name);
      assert.deepEqual(asPrinted.warnings, [], name);
      const expected = printsCodes(commandSet) ? document.scanned : [];
      assert.deepEqual(await scanned(`upside-down-${document.name}-${commandSet}`, 1), [...expected].sort(), name);
    }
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

// One page of Debian's chromium on which the preview's tests lay receipts out side by side and
// read them as a person would: the words on each line, the codes zbarimg finds in a screenshot,
// and the dots of a picture.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { PNG } from "pngjs";
import { renderReceipt } from "../../clients/js/preview/index.js";

// The folder of one test file's pictures, $SCREENSHOT_DIR/<name>, made if it is missing.
export function picturesFolder(name) {
  const folder = join(process.env.SCREENSHOT_DIR ?? "../../build/screenshots", name);
  mkdirSync(folder, { recursive: true });
  return folder;
}

// The preview of `bytes` and its warnings, each as "offset: message".
export function preview(bytes, options = {}) {
  const warnings = [];
  const svg = renderReceipt(bytes, { ...options, onWarning: (message, offset) => warnings.push(`${offset}: ${message}`) });
  return { svg, warnings };
}

export async function openReceiptPage() {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  return new ReceiptPage(browser, page);
}

class ReceiptPage {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
  }

  close() {
    return this.browser.close();
  }

  // Shows SVGs side by side on white, each with a quiet margin as paper has.
  async show(...svgs) {
    // receiptline's SVG imports a web font; nothing is fetched here, so that rule goes.
    const boxes = svgs.map((svg) => `<div style="padding:24px">${svg.replace(/<style[\s\S]*?<\/style>/, "")}</div>`);
    await this.page.setContent(`<body style="margin:0;display:flex;gap:24px;align-items:flex-start;background:#fff">
      ${boxes.join("")}</body>`);
  }

  screenshot(file) {
    return this.page.screenshot({ path: file, fullPage: true });
  }

  // The words on each line of the index-th SVG as chromium lays it out: <text> elements whose
  // boxes overlap vertically are one line; its characters are read left to right where chromium
  // put them, so that text printed over spaces (a second colour) reads in its place, and
  // characters of different elements that do not touch are apart. Rules and table borders are not
  // words: ESC/POS prints them as box-drawing characters, Star's Japanese sets as the
  // semi-graphics of Star's katakana page, its Chinese and Korean sets as runs of "-", "+" and
  // "|"; receiptline's SVG draws them as lines.
  linesOf(index) {
    return this.page.evaluate((index) => {
      // Rule characters become spaces, one for each UTF-16 unit, as chromium counts characters.
      const words = (text) => text.replace(/[\u{1fb00}-\u{1fbff}]/gu, "  ").replace(/[\u00a0\u2500-\u259f]/g, " ");
      const texts = [...document.querySelectorAll("body > div")[index].querySelectorAll("text")]
        .filter((t) => words(t.textContent).trim() !== "")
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
          const text = words(element.textContent);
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
          return (apart ? " " : "") + c.character;
        }).join("").split(/\s+/).filter((word) => word !== "" && !/^(\||[-+|]{3,})$/.test(word)).join(" ");
      }).filter((line) => line !== "");
    }, index);
  }

  // The codes zbarimg reads from a screenshot of the index-th SVG, saved as `file`, as sorted
  // "SYMBOLOGY:data" lines.
  async scanned(file, index = 0) {
    await this.page.locator("body > div").nth(index).screenshot({ path: file });
    try {
      // UPC-A and UPC-E are named as such, not as the EAN-13 they expand to.
      return execFileSync("zbarimg", ["-q", "-Supca.enable", "-Supce.enable", file],
                          { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim().split("\n").sort();
    } catch (failure) {
      if (failure.status === 4) return []; // zbarimg found no symbol
      throw failure;
    }
  }

  // The index-th SVG as chromium shows it, one pixel a dot: rows of booleans, dark or not.
  async shownDots(index = 0) {
    const png = PNG.sync.read(await this.page.locator("body > div > svg").nth(index).screenshot());
    return Array.from({ length: png.height }, (_, y) => Array.from({ length: png.width }, (_, x) => png.data[(y * png.width + x) * 4] < 128));
  }

  // How many pixels of the index-th SVG, as chromium shows it, are red (the second colour) and how many black.
  async inks(index = 0) {
    const { data } = PNG.sync.read(await this.page.locator("body > div > svg").nth(index).screenshot());
    let red = 0, black = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] > 150 && data[i + 1] < 90 && data[i + 2] < 90) red++;
      else if (data[i] < 90 && data[i + 1] < 90 && data[i + 2] < 90) black++;
    }
    return { red, black };
  }

  // The dots of the index-th SVG's top left corner, dark or not, drawn by chromium at one pixel per dot.
  darkDots(width, height, index = 0) {
    return this.page.evaluate(async ([width, height, index]) => {
      const svg = document.querySelectorAll("body > div > svg")[index];
      const image = new Image();
      image.src = "data:image/svg+xml;base64," + btoa(unescape(encodeURIComponent(svg.outerHTML)));
      await image.decode();
      const canvas = Object.assign(document.createElement("canvas"), { width, height });
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, width, height);
      return Array.from({ length: height }, (_, y) => Array.from({ length: width }, (_, x) => data[(y * width + x) * 4] < 128));
    }, [width, height, index]);
  }
}

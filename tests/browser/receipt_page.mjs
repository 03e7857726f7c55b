// One page of Debian's chromium on which the preview's tests lay receipts out side by side and
// read them as a person would: the words on each line, the codes zbarimg finds in a screenshot,
// and the dots of a picture.
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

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

  // Shows SVGs side by side on white, each with a quiet margin as paper has. An SVG given as
  // { svg, turned: true } is shown turned by 180°, as one holds a receipt printed upside down.
  async show(...svgs) {
    const boxes = svgs.map((item) => {
      const { svg, turned } = typeof item === "string" ? { svg: item, turned: false } : item;
      const turn = turned ? "transform:rotate(180deg);" : "";
      // receiptline's SVG imports a web font; nothing is fetched here, so that rule goes.
      return `<div style="padding:24px;${turn}">${svg.replace(/<style[\s\S]*?<\/style>/, "")}</div>`;
    });
    await this.page.setContent(`<body style="margin:0;display:flex;gap:24px;align-items:flex-start;background:#fff">
      ${boxes.join("")}</body>`);
  }

  screenshot(file) {
    return this.page.screenshot({ path: file, fullPage: true });
  }

  // The words on each line of the index-th SVG as chromium lays it out: <text> elements whose
  // boxes overlap vertically are one line; its words are read left to right. Rules and table
  // borders are not words: ESC/POS prints them as box-drawing characters, Star's Japanese sets
  // as the semi-graphics of Star's katakana page, its Chinese and Korean sets as runs of "-", "+"
  // and "|", receiptline's SVG draws them as lines.
  linesOf(index) {
    return this.page.evaluate((index) => {
      const texts = [...document.querySelectorAll("body > div")[index].querySelectorAll("text")]
        .map((t) => ({ box: t.getBoundingClientRect(), words: t.textContent.replace(/[\u00a0\u2500-\u259f\u{1fb00}-\u{1fbff}]/gu, " ") }))
        .filter((t) => t.words.trim() !== "")
        .sort((a, b) => a.box.top - b.box.top);
      const lines = [];
      for (const t of texts) {
        const middle = (t.box.top + t.box.bottom) / 2;
        const line = lines.find((l) => middle > l.top && middle < l.bottom);
        if (line) line.texts.push(t);
        else lines.push({ top: t.box.top, bottom: t.box.bottom, texts: [t] });
      }
      // Texts that touch are one run of characters (a word may change style or width in its
      // middle); a gap between them is a space.
      const joined = (texts) => texts.sort((a, b) => a.box.left - b.box.left)
        .map((t, i) => (i > 0 && t.box.left - texts[i - 1].box.right > 2 ? " " : "") + t.words).join("");
      return lines
        .map((l) => joined(l.texts).split(/\s+/).filter((word) => word !== "" && !/^(\||[-+|]{3,})$/.test(word)).join(" "))
        .filter((line) => line !== "");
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

  // The dots of the first SVG's top left corner, dark or not, drawn by chromium at one pixel per dot.
  darkDots(width, height) {
    return this.page.evaluate(async ([width, height]) => {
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
}

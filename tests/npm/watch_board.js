// The board's page open in the Debian Chromium, driven by puppeteer-core:
//
//   node watch_board.js URL CHROMIUM PROFILE_DIR SCREENSHOT CALL
//
// Opens URL, prints "ready" once the page is shown with its event stream open, then waits
// (20 s at most) for CALL to show on the page without a reload, prints "seen MS" (the time of
// that, milliseconds since 1970) and "reloads N" (page loads after the first), writes a
// screenshot of the whole page to SCREENSHOT and prints "done". Any failure: "error ..." and
// exit status 1.
'use strict';

const puppeteer = require('puppeteer-core');

const [url, chromium, profile, screenshot, call] = process.argv.slice(2);

async function main() {
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--window-size=1600,1000'],
    defaultViewport: { width: 1600, height: 1000 },
    timeout: 30000,
    protocolTimeout: 30000,
  });
  try {
    const page = await browser.newPage();
    let loads = 0;
    page.on('load', () => { loads += 1; });
    const streamOpen = page.waitForResponse((response) => response.url().endsWith('/events'),
                                            { timeout: 15000 });
    await page.goto(url, { waitUntil: 'load', timeout: 15000 });
    await streamOpen;
    // The page's event stream is open; the marker shows whether the document was ever
    // loaded again.
    await page.evaluate(() => { window.qvloxMarker = 'first load'; });
    await page.waitForFunction(() => document.getElementById('board') !== null,
                               { timeout: 10000 });
    console.log('ready');
    await page.waitForFunction(
        (wanted) => document.getElementById('board').innerText.includes(wanted),
        { timeout: 20000, polling: 'mutation' }, call);
    console.log('seen ' + Date.now());
    const marker = await page.evaluate(() => window.qvloxMarker);
    console.log('reloads ' + (marker === 'first load' ? loads - 1 : 'document replaced'));
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log('done');
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.log('error ' + error.message);
  process.exit(1);
});

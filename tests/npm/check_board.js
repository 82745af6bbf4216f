// The board's page in the Debian Chromium at the sizes of its screens, driven by
// puppeteer-core:
//
//   node check_board.js layout URL CHROMIUM PROFILE_DIR SHOT_DIR
//   node check_board.js reconnect URL CHROMIUM PROFILE_DIR CALL
//
// layout: opens URL at 1920x1080, 1280x720 and 390x844, then with ?tv at 1920x1080 panel by
// panel (the arrow key), and once more waiting for the panel to turn by itself. For each it
// writes a screenshot to SHOT_DIR and prints "VIEW ok" or "VIEW problem ..." for every fault
// found: a scroll bar where the screen cannot scroll, a panel outside the screen, anything
// outside its card or cut, a time or a state on more than one line, a score under 8% of the
// screen's height. Every answer that is not 200 and every message of the browser's console is
// a problem too ("load problem ..."). Then "turned MS" (the wait for the panel to turn) and
// "done".
//
// reconnect: opens URL with its first two event streams answered 503, prints "stale TEXT"
// with the notice the page shows and "notice FRACTION" (its type's height over the screen's),
// then "reconnected" once the notice went and the stream came back, then waits (20 s at
// most) for CALL to show and prints "seen".
//
// Any failure: "error ..." and exit status 1.
'use strict';

const puppeteer = require('puppeteer-core');

const [mode, url, chromium, profile, last] = process.argv.slice(2);

// In the page: the faults of its layout, as text.
function layoutProblems(phone) {
  const problems = [];
  const width = window.innerWidth;
  const height = window.innerHeight;
  const root = document.documentElement;
  const shown = (element) => element.getClientRects().length > 0 &&
      getComputedStyle(element).visibility !== 'hidden';
  const name = (element) => element.id || element.tagName.toLowerCase() + '.' +
      element.className + ' "' + element.textContent.slice(0, 30) + '"';
  if (root.scrollWidth > width) problems.push('scrolls sideways to ' + root.scrollWidth);
  if (!phone && root.scrollHeight > height) problems.push('scrolls down to ' + root.scrollHeight);
  const sections = [...document.querySelectorAll('section')].filter(shown);
  if (sections.length === 0) problems.push('no panel shown');
  for (const section of sections) {
    const card = section.getBoundingClientRect();
    if (card.left < 0 || card.right > width + 0.5 || card.top < 0 ||
        (!phone && card.bottom > height + 0.5)) {
      problems.push(name(section) + ' outside the screen: ' + JSON.stringify(card));
    }
    if (section.scrollWidth > section.clientWidth + 1 ||
        section.scrollHeight > section.clientHeight + 1) {
      problems.push(name(section) + ' overflows its card');
    }
    for (const element of section.querySelectorAll('*')) {
      if (!shown(element) || element.closest('svg') !== element && element.closest('svg')) continue;
      const box = element.getBoundingClientRect();
      if (box.left < card.left - 0.5 || box.right > card.right + 0.5 ||
          box.bottom > card.bottom + 0.5) {
        problems.push(name(element) + ' outside its card ' + section.id);
      }
      if (element.scrollWidth > element.clientWidth + 1 && element.clientWidth > 0 &&
          getComputedStyle(element).overflowX !== 'visible') {
        problems.push(name(element) + ' cut');
      }
    }
  }
  // Times, states, bands and the grid's numbers are read at a glance: one line each.
  for (const element of document.querySelectorAll(
      '.time, .state, td.w, #grid td, #grid th, #claimed-score')) {
    if (!shown(element) || (phone && element.classList.contains('state'))) continue;
    const range = document.createRange();
    range.selectNodeContents(element);
    // A box that starts below the line above it starts a new line; boxes of smaller type on
    // the same line overlap it.
    let lines = 0;
    let bottom = -Infinity;
    for (const rect of [...range.getClientRects()].sort((a, b) => a.top - b.top)) {
      if (rect.width === 0) continue;
      if (rect.top >= bottom - 1) {
        lines += 1;
        bottom = rect.bottom;
      } else {
        bottom = Math.max(bottom, rect.bottom);
      }
    }
    if (lines > 1) problems.push(name(element) + ' on ' + lines + ' lines');
  }
  const score = document.getElementById('claimed-score');
  if (score && shown(score) && !phone) {
    const size = parseFloat(getComputedStyle(score).fontSize);
    if (size < 0.08 * height) problems.push('score ' + size + 'px high on ' + height);
  }
  return problems;
}

async function browse(work) {
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--hide-scrollbars'],
    timeout: 30000,
    protocolTimeout: 30000,
  });
  try {
    await work(browser);
  } finally {
    await browser.close();
  }
}

// A page that reports each answer other than 200 and each console message as a problem.
async function watchedPage(browser, problems) {
  const page = await browser.newPage();
  page.on('response', (response) => {
    if (response.status() !== 200) {
      problems.push(response.status() + ' for ' + response.url());
    }
  });
  page.on('console', (message) => { problems.push('console: ' + message.text()); });
  page.on('pageerror', (error) => { problems.push('script: ' + error.message); });
  return page;
}

async function opened(page, address) {
  const stream = page.waitForResponse((response) => response.url().endsWith('/events'),
                                      { timeout: 15000 });
  await page.goto(address, { waitUntil: 'load', timeout: 15000 });
  await stream;
  // The board that came by the stream is in place, and the icon asked for.
  await new Promise((done) => setTimeout(done, 700));
}

async function layout() {
  const shots = last;
  await browse(async (browser) => {
    const loadProblems = [];
    const page = await watchedPage(browser, loadProblems);
    const check = async (view, phone) => {
      await page.screenshot({ path: shots + '/board-' + view + '.png', fullPage: phone });
      const problems = await page.evaluate(layoutProblems, phone);
      console.log(view + (problems.length ? ' problem ' + problems.join('; ') : ' ok'));
    };
    for (const [width, height] of [[1920, 1080], [1280, 720], [390, 844]]) {
      await page.setViewport({ width, height });
      await opened(page, url);
      await check(width + 'x' + height, width < 900);
    }
    await page.setViewport({ width: 1920, height: 1080 });
    await opened(page, url + '?tv');
    for (let panel = 0; panel < 5; ++panel) {
      const shown = await page.evaluate(() => document.body.getAttribute('data-show'));
      if (shown !== String(panel)) console.log('tv-' + panel + ' problem panel ' + shown + ' shown');
      await check('tv-' + panel, false);
      await page.keyboard.press('ArrowRight');
    }
    // Back at the first; the next turn comes by itself.
    const from = Date.now();
    await page.waitForFunction(() => document.body.getAttribute('data-show') === '1',
                               { timeout: 20000, polling: 200 });
    console.log('turned ' + (Date.now() - from));
    console.log('load ' + (loadProblems.length ? 'problem ' + loadProblems.join('; ') : 'ok'));
  });
}

async function reconnect() {
  const call = last;
  await browse(async (browser) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    let refused = 0;
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.url().endsWith('/events') && refused < 2) {
        refused += 1;
        request.respond({ status: 503, contentType: 'text/plain', body: 'busy\n' });
      } else {
        request.continue();
      }
    });
    await page.goto(url, { waitUntil: 'load', timeout: 15000 });
    await page.waitForFunction(() => {
      const link = document.getElementById('link');
      return link && !link.hidden && /reconnect/.test(link.textContent);
    }, { timeout: 10000, polling: 100 });
    const notice = await page.evaluate(() => {
      const link = document.getElementById('link');
      return { text: link.textContent,
               fraction: parseFloat(getComputedStyle(link).fontSize) / window.innerHeight };
    });
    console.log('stale ' + notice.text);
    console.log('notice ' + notice.fraction.toFixed(3));
    await page.waitForFunction(() => document.getElementById('link').hidden,
                               { timeout: 20000, polling: 100 });
    console.log('reconnected');
    await page.waitForFunction(
        (wanted) => document.getElementById('board').innerText.includes(wanted),
        { timeout: 20000, polling: 'mutation' }, call);
    console.log('seen');
  });
}

(mode === 'layout' ? layout() : reconnect()).then(() => { console.log('done'); }, (error) => {
  console.log('error ' + error.message);
  process.exit(1);
});

// Scene files of many arms for the page tests, written as docs/scene-format.md describes them:
// each rig is a root object with three bones and a controller that moves from within reach to
// beyond the cap over the scene's frames.

function quellomarkGroup() {
  const names = ['AngleArm1', 'AngleArm2', 'ZPosArm2', 'ZPosArm3', 'IKFKBlend', 'CtrlRotConst', 'Stretch'];
  const first = { IKFKBlend: 0, Stretch: 1 };
  return {
    name: 'Quellomark',
    envelopes: names.map((name) => ({ name, keys: name in first ? [{ time: 0, value: first[name] }] : [] })),
    groups: [],
  };
}

const driver = (root, channel, offset) => ({ item: root, groups: ['Quellomark'], channel, offset, factor: 1 });

export function rigItems(i, x, z, endTime, root = `Root${i}`) {
  const ctrl = `Ctrl${i}`;
  return [
    {
      kind: 'object', name: root,
      motion: { 'Position.X': [{ time: 0, value: x }], 'Position.Z': [{ time: 0, value: z }] },
      groups: [quellomarkGroup()],
      handlers: [{
        class: 'ItemMotionHandler', server: 'Quellomark',
        data: [{ text: ctrl }, { text: `Hand${i}` }, { float: 0.001 }, { float: 0.4 },
          { envelope: [{ time: 0, value: 0 }] }, { envelope: [] }, { envelope: [{ time: 0, value: 1 }] }],
      }],
    },
    { kind: 'bone', name: `Upper${i}`, parent: root, owner: root, restLength: 1,
      drivers: { 'Rotation.P': driver(root, 'AngleArm1', 0) } },
    { kind: 'bone', name: `Fore${i}`, parent: `Upper${i}`, owner: root, restLength: 0.8,
      motion: { 'Position.Z': [{ time: 0, value: 1 }] },
      drivers: { 'Position.Z': driver(root, 'ZPosArm2', 1), 'Rotation.P': driver(root, 'AngleArm2', 0) } },
    { kind: 'bone', name: `Hand${i}`, parent: `Fore${i}`, owner: root, restLength: 0.3,
      motion: { 'Position.Z': [{ time: 0, value: 0.8 }] },
      drivers: { 'Position.Z': driver(root, 'ZPosArm3', 0.8) } },
    {
      kind: 'object', name: ctrl,
      motion: {
        'Position.X': [{ time: 0, value: x + 0.3 }, { time: endTime / 2, value: x - 0.5 }, { time: endTime, value: x - 1 }],
        'Position.Y': [{ time: 0, value: 0.5 }, { time: endTime / 2, value: 1 + 0.1 * (i % 5) }, { time: endTime, value: 2 }],
        'Position.Z': [{ time: 0, value: z + 1 }, { time: endTime / 2, value: z + 1.9 }, { time: endTime, value: z + 2.2 }],
      },
    },
  ];
}

// rigs arms on a square grid, 3 units apart, over frames 0 .. frames - 1 at 30 per second.
export function manyRigsScene(rigs, frames) {
  const side = Math.ceil(Math.sqrt(rigs));
  const endTime = (frames - 1) / 30;
  const items = [];
  for (let i = 0; i < rigs; ++i) items.push(...rigItems(i, 3 * (i % side), 3 * Math.floor(i / side), endTime));
  return { format: 'quellomark-scene', version: 1, fps: 30, frames: { first: 0, last: frames - 1 }, items, selection: [] };
}

// One arm per name, the names given to the roots (which name the rigs), 3 units apart along X.
export function namedRigsScene(names, frames) {
  const endTime = (frames - 1) / 30;
  const items = names.flatMap((name, i) => rigItems(i, 3 * i, 0, endTime, name));
  return { format: 'quellomark-scene', version: 1, fps: 30, frames: { first: 0, last: frames - 1 }, items, selection: [] };
}

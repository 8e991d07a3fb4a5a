#pragma once

// Stops the devices behind PCI bridges from doing DMA: disconnects their drivers, but for those of
// VGA controllers, and then turns off every bridge's bus mastering. It does what it can and reports
// what it cannot.
void quiesce_pci_dma();
